// The launcher starts the desktop's opener directly: a stand-in "xdg-open" on
// the PATH records what it was given, so no file manager is ever opened.

#include "editor/SystemLauncher.h"
#include "common/MessageLoop.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if JUCE_LINUX

TEST (SystemLauncher, HandsTheFolderOverAsOneArgumentWithoutAShell)
{
    const auto root = zelt::test::makeUniqueTempFolder ("zelt-launcher");
    const auto bin = root.getChildFile ("bin"), record = root.getChildFile ("record.txt");
    ASSERT_TRUE (bin.createDirectory());
    const auto opener = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + record.getFullPathName() +
                                             ".part\"\nmv \"" + record.getFullPathName() + ".part\" \"" +
                                             record.getFullPathName() + "\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    const juce::String oldPath (std::getenv ("PATH"));
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    const auto folder = root.getChildFile ("$(touch pwned); `touch pwned2` \"q\" 'q' & | ~");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
    EXPECT_TRUE (quarn::SystemLauncher::showFolder (folder));
    EXPECT_TRUE (zelt::test::runMessageLoopUntil ([&] { return record.existsAsFile(); }));
    setenv ("PATH", oldPath.toRawUTF8(), 1);

    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    ASSERT_GE (lines.size(), 2);
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], folder.getFullPathName());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (root.getChildFile ("pwned").exists());

    // A folder that is not there, and an address that is no web address, start nothing.
    EXPECT_FALSE (quarn::SystemLauncher::showFolder (root.getChildFile ("missing")));
    EXPECT_FALSE (quarn::SystemLauncher::openUrl (juce::URL ("file:///etc/passwd")));
    root.deleteRecursively();
}

#endif
