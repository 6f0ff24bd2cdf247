// A headless host of 400 x 300 with one recorded test window as its child.
#pragma once

#include "host/headless/HeadlessHost.h"
#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <memory>

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<headless::HeadlessHost>();
        child = host->CreateChild(windowtest::TestWindow::ClassName(), &recorder);
        ASSERT_NE(child, nullptr);
        recorder.window = child;
        recorder.log.clear();
    }
    void TearDown() override { host.reset(); }

    // The messages of the mouse buttons, in order.
    std::vector<UINT> Buttons() const {
        return recorder.Sequence({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK});
    }

    windowtest::TestWindow recorder;
    std::unique_ptr<headless::HeadlessHost> host;
    HWND child = nullptr;
};
