#pragma once

#include <gtest/gtest.h>

class QLabel;
class QTextEdit;

namespace testing_support {

// Cut texts in a laid-out window: a text that its control, or a window around the control, shows
// only in part. A text that is cut on purpose (an ellipsis in place of its end) passes: what is
// measured is the text the control holds.

// Fails when `label`'s text needs more room than the label leaves it (its contents less the
// indent), or when an ancestor of the label cuts into the text where the label puts it.
[[nodiscard]] ::testing::AssertionResult ShowsItsWholeText(const QLabel& label);
// Fails when the laid-out text of `view` is wider (a word that cannot wrap) or taller than its
// viewport, or when an ancestor cuts into the text (a view taller than its text may reach
// past its window below the text).
[[nodiscard]] ::testing::AssertionResult ShowsItsWholeText(const QTextEdit& view);

}  // namespace testing_support
