/*
 * Sends messages through each sink and checks what comes out: stored records for the recording
 * sink, text lines for stderr. The sink and its records are shared by the whole process, so each
 * test selects the sink it needs first.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

TEST(Messages, RecordingSinkKeepsTextTitleAndOwner) {
    platform::setMessageSink(platform::MessageSink::Recording);
    // Records left by earlier tests would upset the count of two below.
    platform::clearRecordedMessages();
    platform::showMessage("Unable to create HRC", "initGL()", true);
    platform::showMessage("version conflict in demofile", nullptr);
    const auto& messages = platform::recordedMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Unable to create HRC");
    EXPECT_EQ(messages[0].title, "initGL()");
    EXPECT_TRUE(messages[0].hasOwner);
    EXPECT_EQ(messages[1].text, "version conflict in demofile");
    // A null title is recorded as an empty string, and the owner flag is false when left out.
    EXPECT_EQ(messages[1].title, "");
    EXPECT_FALSE(messages[1].hasOwner);
    platform::clearRecordedMessages();
    EXPECT_TRUE(platform::recordedMessages().empty());
}

TEST(Messages, StderrLineIsTitleColonText) {
    const struct {
        const char* text;
        const char* title;
        const char* line;
    } cases[] = {
        {"GL_ARB_multitexture", "Extension not supported", "Extension not supported: GL_ARB_multitexture\n"},
        {"invalid demofile. no script to run", "", "invalid demofile. no script to run\n"},
        {"untitled", nullptr, "untitled\n"},
    };
    platform::setMessageSink(platform::MessageSink::Stderr);
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        platform::showMessage(c.text, c.title);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    // With true as second argument the recording sink also writes the stderr line.
    platform::setMessageSink(platform::MessageSink::Recording, true);
    testing::internal::CaptureStderr();
    platform::showMessage("echoed", "T");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "T: echoed\n");
}
