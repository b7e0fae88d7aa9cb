#include "TestSupport.h"
#include "common/GuiTestSupport.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    zelt::test::TemporaryHome home; // no test touches the real home or /opt
    zelt::test::ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
