#include "engine/processor.h"

#include <gtest/gtest.h>

TEST (Smoke, ProcessorBuilds)
{
    KovaProcessor p;
    EXPECT_EQ (p.getParameters().size(), 20);
}
