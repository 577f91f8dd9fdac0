#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

// Fixture for tests that need a GL context: one SDL window per test program.
class GLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;

    // Drains pending GL errors; returns the first one.
    static GLenum takeError();

    static bool ready;
    static std::string failure;
};

// Unique scratch directory for this test program.
std::string scratchDir();
