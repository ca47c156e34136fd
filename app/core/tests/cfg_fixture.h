#pragma once
// A configuration store read from a cfg.xml of the given body (the content of
// the root element) in a temporary work directory of its own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/pk_config.h"
#include "testsupport/temp_dir.h"

struct LoadedConfig {
    using Files = std::vector<std::pair<std::string, std::string>>;

    testsupport::TempDir dir;
    std::unique_ptr<pk_config> cfg;

    // files: further files (name, content) the work directory holds first.
    explicit LoadedConfig(const std::string& body, const Files& files = {}) {
        for (const auto& f : files) dir.file(f.first, f.second);
        dir.file("cfg.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ovra>" + body + "</ovra>");
        cfg = open();
    }
    // A second store reading what is on disk now (after a save).
    std::unique_ptr<pk_config> open() {
        auto c = std::make_unique<pk_config>(dir.name("cfg.xml"));
        c->setAnalogInputRoot(dir.dir("sys"));
        EXPECT_TRUE(c->read(dir.path(), nullptr));
        return c;
    }
};
