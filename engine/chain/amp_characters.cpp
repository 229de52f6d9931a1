/*
 * Sets up the amplifier characters' filters for a sample rate and tells whether the chosen
 * character still holds sound. Run prepare before processing and again when the rate changes, as
 * the coefficients depend on it.
 */
#include "engine/chain/amp_characters.h"
#include "engine/dsp/float_math.h"

#include <cmath>

namespace kova
{

void AmpCharacters::prepare (double sampleRate) noexcept
{
    tubeLp.coefficients.setup (5200.0f, 0.7f, sampleRate);
    diLp.coefficients.setup (7500.0f, 0.7f, sampleRate);
    lowPeak.coefficients.setup (110.0f, 0.8f, 3.0f, sampleRate);
    midPeak.coefficients.setup (900.0f, 0.9f, 1.8f, sampleRate);
    // New coefficients start from empty filters, so nothing rings on from before.
    tubeLp.reset();
    diLp.reset();
    lowPeak.reset();
    midPeak.reset();
}

bool AmpCharacters::isAtRest (AmpCharacter amp) const noexcept
{
    // Only the chosen character's filters count, as the others do not run; clean has none and is
    // always at rest.
    switch (amp)
    {
        case AmpCharacter::tube:
            return isPositiveZero (tubeLp.ic1eq) && isPositiveZero (tubeLp.ic2eq)
                && isPositiveZero (lowPeak.x1) && isPositiveZero (lowPeak.x2)
                && isPositiveZero (lowPeak.y1) && isPositiveZero (lowPeak.y2)
                && isPositiveZero (midPeak.x1) && isPositiveZero (midPeak.x2)
                && isPositiveZero (midPeak.y1) && isPositiveZero (midPeak.y2);

        case AmpCharacter::di:
            return isPositiveZero (diLp.ic1eq) && isPositiveZero (diLp.ic2eq);

        case AmpCharacter::clean:
            break;
    }

    return true;
}

} // namespace kova
