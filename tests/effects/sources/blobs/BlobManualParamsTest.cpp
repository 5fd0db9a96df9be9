// Manual mode: the twister bar, 2-D blob text and blob field records come from settings
// blocks that start at the records' defaults and that no key command changes.
#include <gtest/gtest.h>

#include "sequencing/ManualSequencer.h"

namespace BlobManualParamsTestFile {

using namespace Orvanti::Core::Effects::Params;

TEST(BlobManualParamsTest, BuildersGiveTheDefaultsWhateverTheKeys) {
    Orvanti::Sequencing::ManualSequencer manual;
    for (int code : {0, 27, 28, 29, 54, 66, 72, 77}) manual.OnKeyPressed(code);
    EXPECT_TRUE(manual.BuildTwisterBarParams() == TwisterBarParams{});
    EXPECT_TRUE(manual.BuildBlobFieldParams() == BlobFieldParams{});
    const BlobText2DParams text = manual.BuildBlobText2DParams();
    EXPECT_TRUE(text == BlobText2DParams{});
    // The text effect's text command leaves the blob text's own "BLOB" alone.
    EXPECT_EQ(text.Text, std::optional<std::string>("BLOB"));
    EXPECT_EQ(text.FontName, std::optional<std::string>("Arial"));
}

} // namespace BlobManualParamsTestFile
