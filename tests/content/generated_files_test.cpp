// The committed content is what the generator makes today: a design changed without
// running scripts/make-content shows up here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/content/ContentDocuments.h"
#include "content/models/PeopleModels.h"
#include "content_fixture.h"
#include "platform/render/Mesh.h"

namespace Tolvane::Testing {
namespace {

// Reads in binary so that line endings are not converted and the comparison is byte for byte. A
// file that cannot be opened gives an empty string, which then differs from any generated text.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(GeneratedFilesTest, AssetsMatchTheGenerator) {
    const auto files = Content::generate();
    ASSERT_FALSE(files.empty());
    for (const Content::GeneratedFile& f : files) {
        EXPECT_EQ(readFile(gameAssets() + "/" + f.path), f.text) << f.path << " is stale: run scripts/make-content";
        if (f.path.ends_with(".obj")) {
            std::string error;
            // Parses the generated text, not the file on disk, so a bad mesh is reported even when
            // the committed copy is stale too.
            auto mesh = Mesh::parseObj(f.text, error);
            ASSERT_NE(mesh, nullptr) << f.path << ": " << error;
            EXPECT_TRUE(mesh->windingAgreesWithNormals()) << f.path << " has faces turned inside out";
        }
    }
    for (const std::string& member : Content::carMembers()) {
        const std::string path = gameAssets() + "/CarsData/" + member + ".json";
        const std::string text = readFile(path);
        // Car data is checked by running the update over the committed file: when the file already
        // agrees with its design, the update must change nothing, not even the formatting.
        EXPECT_EQ(Content::updateCarData(text, *Content::findCarDesign(member)), text) << path << " is stale";
    }
}

// The pose: standing still sways a little, walking swings the legs against each other.
TEST_F(ContentTest, CharactersSwingTheirLegsOnlyWhileWalking) {
    GameObject* person = spawn("Characters/Vadive");
    ASSERT_NE(person, nullptr);
    auto* pose = person->getComponent<Content::CharacterPose>();
    ASSERT_NE(pose, nullptr);
    GameObject* left = person->findChild("Model/Leg_Left");
    GameObject* right = person->findChild("Model/Leg_Right");
    ASSERT_TRUE(left && right);
    // Brings the angle into a signed range so that forward and back swings have opposite signs:
    // 350 becomes -10, while 10 stays 10. Without this a small backward swing would count as a
    // huge one in the maxima below.
    auto pitch = [](GameObject* o) {
        float x = o->localEulerAngles().x;
        return x > 180 ? x - 360 : x;
    };
    float idleMax = 0;
    for (int i = 0; i < 120; ++i) {
        engine->frame(1.0f / 60.0f);
        idleMax = std::max(idleMax, std::fabs(pitch(left)));
    }
    EXPECT_LT(idleMax, 1.0f) << "standing: the legs stay put";
    EXPECT_LT(pose->walkBlend(), 0.05f);
    float walkMax = 0;
    bool opposite = true;
    for (int i = 0; i < 120; ++i) {
        // Only the position is moved, by 1.4 / 60 or about 0.023 per frame; the test makes no call
        // that tells the pose to walk. The 120 frames last two seconds, time enough for the blend
        // to rise above 0.9.
        person->position(person->position() + Vector3{0, 0, 1.4f / 60.0f}); // walking pace
        engine->frame(1.0f / 60.0f);
        walkMax = std::max(walkMax, std::fabs(pitch(left)));
        // Angles within 2 degrees of upright are left out, since the legs cross there and the
        // signs mean little. Beyond that, 10 and -10 give a negative product and pass, while 10
        // and 5 give a positive one and fail.
        if (std::fabs(pitch(left)) > 2 && pitch(left) * pitch(right) > 0) opposite = false;
    }
    EXPECT_GT(pose->walkBlend(), 0.9f);
    EXPECT_GT(walkMax, 15.0f) << "walking: the legs swing";
    EXPECT_TRUE(opposite) << "one leg forward while the other goes back";
}

} // namespace
} // namespace Tolvane::Testing
