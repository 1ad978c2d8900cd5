// The help table beside the parameter table: one row per parameter, in host order, each a
// sentence (the tooltips and the manual are made from it).
#include "plugin/ParameterHelp.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace halvane;

TEST (ParameterHelp, EveryParameterHasItsOwnSentenceInHostOrder)
{
    ASSERT_EQ (params::kHelp.size(), static_cast<size_t> (params::Index::count));
    for (int i = 0; i < params::Index::count; ++i)
    {
        const auto index = static_cast<params::Index> (i);
        const auto& row = params::kHelp[static_cast<size_t> (i)];
        EXPECT_EQ (row.parameter, index) << params::id (index) << " has no row in its place";
        ASSERT_NE (row.sentence, nullptr);
        const auto length = std::strlen (row.sentence);
        EXPECT_GT (length, 20u) << params::id (index);
        EXPECT_EQ (row.sentence[length - 1], '.') << params::id (index);
        for (size_t c = 0; c < length; ++c)
            EXPECT_LT (static_cast<unsigned char> (row.sentence[c]), 0x80) << params::id (index) << ": plain ASCII";
        EXPECT_STREQ (params::helpFor (index), row.sentence);
    }

    // No two parameters share a sentence.
    for (size_t i = 0; i < params::kHelp.size(); ++i)
        for (size_t j = i + 1; j < params::kHelp.size(); ++j)
            EXPECT_STRNE (params::kHelp[i].sentence, params::kHelp[j].sentence) << params::kHelp[i].parameter << " " << params::kHelp[j].parameter;
}
