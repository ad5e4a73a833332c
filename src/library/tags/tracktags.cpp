/*
 * Converts between star counts and rating bytes through one table whose index is the star count,
 * with separate bands for bytes that lie between its values.
 */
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

int displayStars(int rating)
{
    if (rating <= 0 || rating >= 256)
        return 0;
    if (rating < 64)
        return 1;
    if (rating < 128)
        return 2;
    if (rating < 204)
        return 3;
    return rating == 204 ? 4 : 5;
}

int ratingFromStarClick(int clickedStar, int currentStars)
{
    if (currentStars < 0 || currentStars > 5)
        return 0;
    // Stars count from 0, so with three lit the highest is star 2: clicking it gives two stars
    // (64), clicking star 4 gives five (255).
    const bool onHighestLit = currentStars > 0 && clickedStar == currentStars - 1;
    return ratingForStars(onHighestLit ? currentStars - 1 : clickedStar + 1);
}
