#pragma once

#include "Graphics/GraphicsFixture.h"
#include "Interface/Font/FontManager.h"
#include "Interface/Interface.h"
#include "Utility/Singleton.h"

// The drawing fixture with the front end's fonts made before the device, as the program makes
// them; the fonts and an Interface a test made go first at the end.
class FrontEndFixture : public GraphicsFixture {
protected:
    void CreateFrontEnd() override { Singleton<FontManager>::Create(); }
    void DestroyFrontEnd() override {
        Singleton<FontManager>::Destroy();
        Singleton<Interface>::Destroy();
    }
};
