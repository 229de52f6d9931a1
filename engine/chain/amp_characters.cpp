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
    tubeLp.reset();
    diLp.reset();
    lowPeak.reset();
    midPeak.reset();
}

float AmpCharacters::process (float x, const ChainSettings& c) noexcept
{
    switch (c.amp)
    {
        case AmpCharacter::tube:
        {
            float y = (std::tanh (c.tubeDrive * x + 0.18f) - c.tubeBias) / c.tubeNorm * 1.25f;
            y = midPeak.process (lowPeak.process (y));
            y = tubeLp.process (y).low;
            lowPeak.settleState();
            midPeak.settleState();
            tubeLp.settleState();
            return y;
        }

        case AmpCharacter::di:
        {
            const float y = diLp.process (std::tanh (c.diDrive * x * 0.8f) / c.diNorm * 1.2f).low;
            diLp.settleState();
            return y;
        }

        case AmpCharacter::clean:
            break;
    }

    // Without drive the blend is 0 and the signal passes unchanged.
    if (c.cleanBlend > 0.0f)
    {
        const float y = std::tanh (c.cleanDrive * x) / c.cleanNorm;
        x += (y - x) * c.cleanBlend;
    }

    return x;
}

bool AmpCharacters::isAtRest (AmpCharacter amp) const noexcept
{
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
