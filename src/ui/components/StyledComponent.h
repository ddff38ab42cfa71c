#pragma once

#include "ui/styles/StylesStore.h"

// Mix-in for components that read the editor's styles. The store belongs to the editor and
// outlives every component that refers to it.
class StyledComponent
{
public:
    explicit StyledComponent (const StylesStore& stylesToUse) : styles (stylesToUse) {}

protected:
    const StylesStore& styles;
};
