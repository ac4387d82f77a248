/*
 * Finds the known names nearest to a mistyped one and words them as a suggestion to append to an
 * error line. didYouMean asks closeMatches for a ranked list, which scores each candidate with
 * editDistance and turns to a substring search only when none is near enough.
 */
#include "tools/render/CloseMatches.h"

#include <algorithm>
#include <vector>

namespace render
{

int editDistance (const juce::String& a, const juce::String& b)
{
    const auto s = a.toLowerCase();
    const auto t = b.toLowerCase();
    const int n = s.length();
    const int m = t.length();
    // Two rows stand in for the whole table: previous holds the distances for the first i - 1
    // characters of s, row those for i.
    std::vector<int> previous (static_cast<size_t> (m + 1));
    std::vector<int> row (static_cast<size_t> (m + 1));
    for (int j = 0; j <= m; ++j)
        previous[static_cast<size_t> (j)] = j;

    for (int i = 1; i <= n; ++i)
    {
        row[0] = i;
        for (int j = 1; j <= m; ++j)
        {
            const int substitution = previous[static_cast<size_t> (j - 1)] + (s[i - 1] == t[j - 1] ? 0 : 1);
            row[static_cast<size_t> (j)] = std::min (
                { previous[static_cast<size_t> (j)] + 1, row[static_cast<size_t> (j - 1)] + 1, substitution });
        }
        std::swap (row, previous);
    }
    // The last swap left the finished row here; with an empty s it still holds the start values,
    // giving m.
    return previous[static_cast<size_t> (m)];
}

juce::StringArray closeMatches (const juce::String& query, const juce::StringArray& candidates)
{
    // A 12-character query allows 4 edits, a 6-character one 2.
    const int limit = std::max (2, query.length() / 3);
    std::vector<std::pair<int, juce::String>> ranked;
    for (const auto& c : candidates)
    {
        const int d = editDistance (query, c);
        if (d <= limit)
            ranked.emplace_back (d, c);
    }
    if (ranked.empty() && query.trim().isNotEmpty())
        for (const auto& c : candidates)
            if (c.containsIgnoreCase (query.trim()))
                ranked.emplace_back (0, c);

    // Stable, so equally distant candidates, and all substring matches, keep the order of the
    // list.
    std::stable_sort (ranked.begin(), ranked.end(), [] (const auto& x, const auto& y) { return x.first < y.first; });

    juce::StringArray result;
    for (const auto& r : ranked)
        if (result.size() < 3)
            result.addIfNotAlreadyThere (r.second);
    return result;
}

juce::String didYouMean (const juce::String& query, const juce::StringArray& candidates)
{
    const auto matches = closeMatches (query, candidates);
    if (matches.isEmpty())
        return {};
    juce::String text = "; did you mean ";
    for (int i = 0; i < matches.size(); ++i)
    {
        if (i > 0)
            text << (i == matches.size() - 1 ? " or " : ", ");
        text << "\"" << matches[i] << "\"";
    }
    return text + "?";
}

} // namespace render
