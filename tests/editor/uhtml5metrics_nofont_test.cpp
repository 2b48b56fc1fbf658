// Run with a font configuration that holds no fonts.
#include <gtest/gtest.h>

#include "qwerror.h"
#include "uhtml5metrics.h"
#include "utextlayout.h"

namespace {

TEST(MetricsWithoutFonts, FailedFaceIsNotCached) {
    THTMLmetrics cache;
    // The second attempt throws the same message, which shows the failed face was not kept as an
    // entry.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            cache.metrics("Arial", {}, DEFAULT_CHARSET);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Could not get metrics (size) for Arial");
        }
    }
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.current, nullptr);
}

TEST(MetricsWithoutFonts, LetterIsAbandoned) {
    TDocument doc;
    doc.divs.assign(1, TDIV{});
    // When no metrics can be had, addLetter throws before the column's content is touched.
    EXPECT_THROW(addLetter(doc, lmInsert, 0, u'a', "Arial", {}, 12, 0, 0), Exception);
    EXPECT_TRUE(doc.divs[0].content.empty());
}

}  // namespace
