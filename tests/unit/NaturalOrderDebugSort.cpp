// Sorts with the checked standard library, which catches a comparator that is
// not a strict weak order. This file uses no other header of the project or of
// the test framework, so its checked containers never meet their unchecked
// twins in another file.
#ifndef _GLIBCXX_DEBUG
 #define _GLIBCXX_DEBUG 1
#endif

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quarn
{
bool naturalNameLess (std::string_view a, std::string_view b) noexcept;
}

namespace zelt::test
{

/** Sorts names (shuffled many times) with the natural order under the checked
    library; writes the last result to out. */
void sortNamesWithCheckedLibrary (const std::string* names, std::size_t count, std::string* out)
{
    std::vector<std::string> list (names, names + count);
    std::mt19937 random (5489u);

    for (int round = 0; round < 50; ++round)
    {
        std::shuffle (list.begin(), list.end(), random);
        std::sort (list.begin(), list.end(), quarn::naturalNameLess);
    }

    std::copy (list.begin(), list.end(), out);
}

} // namespace zelt::test
