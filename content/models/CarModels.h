#pragma once
// Car looks from a few numbers: a side profile (heights above the ground at the nose,
// the windscreen, the deck and the tail, the roof and where the glass starts and ends)
// and a plan shape (width, roof width, how much the ends narrow), lofted through
// cross-sections along the car with arches over the wheels.

#include <string>
#include <vector>

#include "content/models/LowPoly.h"
#include "platform/base/Math.h"

namespace Tolvane::Content {

// What the physics of a car template already fixes and the look has to match.
struct CarPhysics {
    float mass = 1500;
    float maxspeed = 220;
    const char* drive = "RWD";
    float engineTorque = 400;
    float brakeTorque = 2500;
    int totalGears = 6;
    float biasedWheelTorque = 50;
    float wheelX = 0.8f, wheelY = 0.7f, wheelZ = 1.3f; // mounts; z of the front axle, -z of the rear
    float wheelRadius = 0.34f;
    float suspensionDistance = 0.2f;
    float spring = 38000, damper = 5000;
    Platform::Vector3 bodySize{1.8f, 0.8f, 4.2f}; // the body's box collider
    float bodyY = 0.75f;                           // its centre
    float zoneLength = 1.4f;                       // the contact zones' length and spacing
    float particleZ = 1.7f;

    // Height of the ground in the car's axes when it stands still on its springs.
    float groundY() const;
    // Height of the wheel centres then.
    float wheelCentreY() const { return groundY() + wheelRadius; }
};

struct CarDesign {
    std::string name;         // the template's name: "BMW3", "Police", "Traffic/Hatch"
    std::string displayName;  // the model name of our own
    CarPhysics physics;
    // Side profile: z of the nose and the tail, heights above the ground.
    float noseZ = 2.15f, tailZ = -2.15f;
    float clearance = 0.14f;
    float noseH = 0.62f, hoodH = 0.88f, deckH = 0.95f, tailH = 0.8f, roofH = 1.4f;
    float windscreenZ = 0.75f, roofFrontZ = 0.15f, roofRearZ = -0.95f, rearWindowZ = -1.45f;
    // The belt under the cabin (below 0: running from the deck to the hood) and where
    // the side windows end towards the back (a van's cargo box has none).
    float waistH = -1, sideGlassRearZ = -10;
    // Plan: full width, roof width as a fraction, narrowing of the nose and tail.
    float width = 1.78f, roofWidth = 0.8f, endTaper = 0.9f;
    bool bPillar = true;
    bool spoiler = false;    // a wing on the deck
    bool roofRails = false;
    bool lightBar = false;   // police
    bool livery = false;     // police door panels
    bool armour = false;     // the arena robot's plates
    bool traffic = false;    // wheels under a pivot object
    Platform::Color bodyColor{0.8f, 0.1f, 0.1f, 1};
    Platform::Color glassColor{0.12f, 0.16f, 0.22f, 0.55f};
    Platform::Color trimColor{0.1f, 0.1f, 0.11f, 1};
    int defaultDisk = 0, defaultTyre = 0;
};

// The looks of one car, one mesh per colour.
struct CarMeshes {
    LowPolyMesh body, glass, trim, headlights, taillights, extra; // extra: light bar, livery, armour
};

CarMeshes buildCar(const CarDesign& design);
// Height of the body's belt (the top of the wings, hood and deck) at z, in the car's axes.
float beltY(const CarDesign& design, float z);

// Every car design of the game: the seven models first, in the order of the car list,
// then the police car, the arena robot and the traffic cars.
const std::vector<CarDesign>& carDesigns();
const CarDesign* findCarDesign(const std::string& name);

} // namespace Tolvane::Content
