/*
 * Tests findParam, which finds a key as a plain substring, goes on to the next equals sign and
 * returns what follows up to a carriage return or the end of the text. An empty value is legal and
 * silent. Only a key that is not in the text produces a message, with the key as its title.
 */
#include "platform/platform.h"
#include "script/find_param.h"
#include "support/headless_gl.h"

#include <string>

namespace {

// Compared exactly, so the spelling here must stay as findParam shows it.
const char* missingKeyText =
    "Error: An effect requested a parameter which was not specified in the demoscript "
    "(spelling misstake?)";

TEST(FindParam, LooksUpValuesAsPlainSubstrings) {
    testsupport::useHeadlessPlatform();
    const std::string longValue(300, 'x');
    const std::string longText = "Texture=" + longValue + "\r\n";
    // Without an equals sign anywhere after the key, the value starts right behind the key, which
    // is why " without value" keeps its leading space.
    const struct {
        const char* text;
        const char* key;
        std::string expected;
    } cases[] = {
        {"Texture1=b.jpg\r\nTexture=a.jpg\r\n", "Texture", "b.jpg"},  // first occurrence wins
        {"Texture0=\r\n", "Texture0", ""},                           // empty value, no message
        {"Sound file= music.ogg\r\n", "Sound file", " music.ogg"},   // spaces kept
        {"A=1\r\nMIDI File=song.mid\r\n", "MIDI File", "song.mid"},
        {"Mesh=a.ebr", "Mesh", "a.ebr"},                   // no CR: runs to the end of the text
        {"Mesh\r\nOther=v\r\n", "Mesh", "v"},              // the next equals sign, any line
        {"Key without value", "Key", " without value"},     // no equals sign: rest of the line
        {"Key\r\n", "Key", ""},
        {"Key", "Key", ""},
        {longText.c_str(), "Texture", longValue},          // longer than 254: returned whole
    };
    for (const auto& c : cases) {
        // Clears per case, so the check for silence concerns this lookup alone.
        platform::clearRecordedMessages();
        EXPECT_EQ(Demo::findParam(c.text, c.key), c.expected) << c.text;
        EXPECT_TRUE(platform::recordedMessages().empty()) << c.text;
    }
}

TEST(FindParam, AMissingKeyIsReportedUnderTheKeyAndReadsAsNotGiven) {
    testsupport::useHeadlessPlatform();
    const char* texts[] = {"", "Texture0=a.jpg\r\n"};
    for (const char* text : texts) {
        platform::clearRecordedMessages();
        std::string value = Demo::findParam(text, "Sound file");
        // Indexing an empty std::string at 0 is allowed and gives the null terminator.
        EXPECT_EQ(value[0], '\0');
        ASSERT_EQ(platform::recordedMessages().size(), 1u);
        EXPECT_EQ(platform::recordedMessages()[0].text, missingKeyText);
        EXPECT_EQ(platform::recordedMessages()[0].title, "Sound file");
        EXPECT_FALSE(platform::recordedMessages()[0].hasOwner);
    }
}

}  // namespace
