#include "tracktags.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int, 6> ratingScale = {0, 1, 64, 128, 204, 255};

} // namespace

int ratingForStars(int stars)
{
    if (stars < 0 || stars >= int(ratingScale.size()))
        return 0;
    return ratingScale[std::size_t(stars)];
}

int starsForRating(int rating)
{
    const auto found = std::find(ratingScale.begin(), ratingScale.end(), rating);
    return found == ratingScale.end() ? -1 : int(found - ratingScale.begin());
}
