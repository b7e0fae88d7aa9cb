#include "TestSupport.h"
#include "common/GuiTestSupport.h"
#include "common/ThreadStartGuard.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    zelt::test::TemporaryHome home; // no test touches the real home or /opt
    zelt::test::ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    auto* guard = new zelt::test::ThreadStartGuard; // the listener list owns it
    ::testing::UnitTest::GetInstance()->listeners().Append (guard);
    const int result = RUN_ALL_TESTS();
    return guard->failed() ? 1 : result;
}
