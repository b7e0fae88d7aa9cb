/*
 * Tests a stack that places its children one under another at its own width and takes the sum of
 * their heights as its own. It re-stacks whenever a child inserted into it is resized. Removal
 * detaches a child but leaves its bounds alone. A child the stack never held is ignored, and
 * children may outlive the stack. The scrolling wrapper holds such a stack in a viewport, narrows
 * rows by the scroll bar's width and can scroll to a newly inserted row.
 */
#include "editor/ScrollingVerticalStack.h"
#include "editor/VerticalStack.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

using juce::Rectangle;

// Holds six components, each 10 wide at the given heights in order; rows beyond the list keep
// their default size, and more than six heights would overrun the array.
struct Rows
{
    explicit Rows (std::initializer_list<int> heights)
    {
        int i = 0;
        for (auto h : heights)
            rows[(size_t)i++].setSize (10, h);
    }
    std::array<juce::Component, 6> rows;
};

TEST (VerticalStack, StacksChildrenAtItsWidthAndTakesTheirHeight)
{
    Rows r{ 26, 26, 40, 15 }; // the rows outlive the stack, as its owner must see to
    zu::VerticalStack stack;
    EXPECT_EQ (stack.getHeight(), 0);
    stack.setSize (300, 0);

    for (int i = 0; i < 3; ++i)
        stack.insertComponent (&r.rows[(size_t)i], i);

    EXPECT_EQ (r.rows[0].getBounds(), Rectangle<int> (0, 0, 300, 26));
    EXPECT_EQ (r.rows[1].getBounds(), Rectangle<int> (0, 26, 300, 26));
    EXPECT_EQ (r.rows[2].getBounds(), Rectangle<int> (0, 52, 300, 40));
    // 26 + 26 + 40 = 92.
    EXPECT_EQ (stack.getHeight(), 92);
    EXPECT_TRUE (r.rows[0].isVisible());
    EXPECT_EQ (r.rows[2].getParentComponent(), &stack);

    // Inserted in the middle: the rows below move down by its height.
    stack.insertComponent (&r.rows[3], 1);
    EXPECT_EQ (r.rows[3].getBounds(), Rectangle<int> (0, 26, 300, 15));
    // Row 1 moves down by row 3's 15 pixels to 41, and row 2 follows at 41 + 26 = 67.
    EXPECT_EQ (r.rows[1].getY(), 41);
    EXPECT_EQ (r.rows[2].getY(), 67);
    EXPECT_EQ (stack.getHeight(), 107);

    // A child that grows re-stacks everything after it.
    r.rows[1].setSize (300, 60);
    // Row 1 is now 60 high at y 41, so row 2 moves to 101 and the height becomes 26 + 15 + 60 + 40
    // = 141.
    EXPECT_EQ (r.rows[2].getY(), 101);
    EXPECT_EQ (stack.getHeight(), 141);
    EXPECT_EQ (r.rows[0].getY(), 0);

    // Widening the stack widens every row.
    stack.setSize (200, stack.getHeight());
    // The width follows the stack and the total height stays 141.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (r.rows[(size_t)i].getWidth(), 200);
    EXPECT_EQ (stack.getHeight(), 141);
}

TEST (VerticalStack, RemovingLeavesTheChildAliveAtItsLastBounds)
{
    Rows r{ 26, 26, 40 };
    zu::VerticalStack stack;
    stack.setSize (300, 0);
    for (int i = 0; i < 3; ++i)
        stack.insertComponent (&r.rows[(size_t)i], i);

    juce::Component stranger;
    // Removing a component the stack does not hold changes nothing.
    stack.removeComponent (&stranger);
    EXPECT_EQ (stack.getNumComponents(), 3);
    EXPECT_EQ (stack.getHeight(), 92);

    stack.removeComponent (&r.rows[1]);
    EXPECT_EQ (stack.getNumComponents(), 2);
    EXPECT_EQ (r.rows[1].getParentComponent(), nullptr);
    EXPECT_EQ (r.rows[1].getBounds(), Rectangle<int> (0, 26, 300, 26));
    // Row 2 moves up into the gap, and the height is 26 + 40 = 66.
    EXPECT_EQ (r.rows[2].getY(), 26);
    EXPECT_EQ (stack.getHeight(), 66);

    // No longer listened to: its resizing moves nothing.
    r.rows[1].setSize (300, 100);
    EXPECT_EQ (stack.getHeight(), 66);

    stack.removeAllComponents();
    EXPECT_EQ (stack.getNumComponents(), 0);
    EXPECT_EQ (stack.getHeight(), 0);
    EXPECT_EQ (r.rows[0].getParentComponent(), nullptr);
}

TEST (VerticalStack, ChildrenThatOutliveTheStackAreLeftAlone)
{
    Rows r{ 20, 20 };
    {
        zu::VerticalStack stack;
        stack.setSize (100, 0);
        stack.insertComponent (&r.rows[0], 0);
        stack.insertComponent (&r.rows[1], 1);
    }
    // The stack is gone: resizing its former children must not reach it.
    r.rows[0].setSize (100, 50);
    EXPECT_EQ (r.rows[0].getParentComponent(), nullptr);
}

TEST (ScrollingVerticalStack, ScrollsRowsTallerThanItsHeight)
{
    std::array<juce::Component, 6> rows;
    zu::ScrollingVerticalStack scrolling;
    scrolling.setSize (541, 100);

    for (int i = 0; i < 5; ++i)
    {
        rows[(size_t)i].setSize (10, 40);
        scrolling.insertComponent (&rows[(size_t)i], i, false);
    }

    auto& viewport = scrolling.getViewport();
    EXPECT_TRUE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());
    // Five rows of 40 make 200, more than the visible 100, so a vertical scroll bar shows and each
    // row is that bar's thickness narrower than the 541-pixel wrapper.
    const auto rowWidth = 541 - viewport.getScrollBarThickness();
    EXPECT_EQ (viewport.getMaximumVisibleWidth(), rowWidth);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (rows[(size_t)i].getWidth(), rowWidth) << i;
    EXPECT_EQ (scrolling.getStack().getHeight(), 200);

    rows[5].setSize (10, 40);
    // Inserted at index 3 below three rows of 40, the new row lands at 120; the true argument
    // scrolls the viewport so that row sits at its top.
    scrolling.insertComponent (&rows[5], 3, true);
    EXPECT_EQ (rows[5].getY(), 120);
    EXPECT_EQ (viewport.getViewPositionY(), 120);

    scrolling.removeAllComponents();
    EXPECT_EQ (scrolling.getNumComponents(), 0);
}

} // namespace
