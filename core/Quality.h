#pragma once
// The three graphics presets. Each selects one of the engine's quality levels.

namespace Tolvane {

class IQualityFactory {
public:
    virtual ~IQualityFactory() = default;
    virtual void setQuality() = 0;
};

// Engine level 1; logs "Setting Slow Quality".
class LowQuality final : public IQualityFactory {
public:
    void setQuality() override;
};

// Engine level 2.
class MediumQuality final : public IQualityFactory {
public:
    void setQuality() override;
};

// Engine level 3; logs "Setting High Quality".
class HighQuality final : public IQualityFactory {
public:
    void setQuality() override;
};

} // namespace Tolvane
