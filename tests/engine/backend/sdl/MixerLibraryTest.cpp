// SDL_mixer is loaded by name when sound is first opened: a library that is missing or is not
// SDL_mixer is refused with a reason, never half used.
#include <gtest/gtest.h>

#include "engine/backend/sdl/MixerLibrary.h"

namespace engine {
namespace {

TEST(MixerLibrary, TheSystemsMixerLoadsWithEveryFunction) {
    std::string why;
    const MixerLibrary* mix = MixerLibrary::shared(&why);
    ASSERT_NE(mix, nullptr) << why;
    EXPECT_NE(mix->OpenAudio, nullptr);
    EXPECT_NE(mix->SetPanning, nullptr);
    EXPECT_EQ(MixerLibrary::shared(), mix) << "one copy for the process";
}

TEST(MixerLibrary, AMissingLibraryOrOneWithoutTheFunctionsIsRefusedWithTheReason) {
    struct Case {
        const char* file;
        const char* said;
    };
    for (const Case& c : {Case{"libveltroma-no-such-mixer.so.0", "libveltroma-no-such-mixer.so.0"},
                          Case{"libSDL2-2.0.so.0", "has no Mix_Init"}}) {
        MixerLibrary m;
        std::string why;
        EXPECT_FALSE(MixerLibrary::load(c.file, m, why)) << c.file;
        EXPECT_NE(why.find(c.said), std::string::npos) << c.file << ": " << why;
        EXPECT_EQ(m.Init, nullptr) << "nothing of it is kept";
    }
}

}  // namespace
}  // namespace engine
