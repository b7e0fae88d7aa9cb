#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelt::test
{

/** A window that holds an editor as a plug-in host's does: it takes the
    size of the editor's scaled bounds whenever they change. */
class HostWindow : public juce::Component
{
public:
    void childBoundsChanged (juce::Component* child) override
    {
        if (child != nullptr)
            setSize (getLocalArea (child, child->getLocalBounds()).getRight(),
                     getLocalArea (child, child->getLocalBounds()).getBottom());
    }

    /** Holds the editor and shows itself at the desktop's top left corner. */
    void show (juce::Component& editor)
    {
        addAndMakeVisible (editor);
        childBoundsChanged (&editor);
        setTopLeftPosition (0, 0);
        if (!isOnDesktop())
            addToDesktop (0);
        setVisible (true);
    }
};

} // namespace zelt::test
