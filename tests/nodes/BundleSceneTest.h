#pragma once
// Scene tests on the scene renderer's headless director (a 64 x 64 window) with a bundle folder whose
// search path is "res/", into which tests write files or copy the fixtures of fixtures/<folder>.

#include "SceneRenderer.h"
#include "TemporaryFolder.h"

#include "base/LKFileUtils.h"
#include "platform/LKFileUtilsLinux.h"
#include "scene/LKScheduler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace lark::testing {

class BundleSceneTest : public SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        if (HasFatalFailure())
            return;
        LKFileUtilsLinux::setBundlePath(bundle.path());
        LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });
    }

    void TearDown() override
    {
        // Nodes that never joined a running scene stay scheduled, and the scheduler holds them.
        director->getScheduler()->unscheduleAll();
        SceneRendererTest::TearDown();
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
    }

    // The bytes of fixtures/<path>, as the tests run beside their fixtures.
    static std::string fixture(const std::string& path)
    {
        std::ifstream in("fixtures/" + path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // fixtures/<folder>/<name> into the bundle as res/<name>.
    void copyFixture(const std::string& folder, const std::string& name)
    {
        const std::string bytes = fixture(folder + "/" + name);
        ASSERT_FALSE(bytes.empty()) << name;
        bundle.write("res/" + name, bytes);
    }

    TemporaryFolder bundle;
};

} // namespace lark::testing
