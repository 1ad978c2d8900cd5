#pragma once

namespace tavrin
{

/** Quality hint passed to prepare; every stage uses the same 247-tap filter whatever is chosen. */
enum class FilterQuality
{
    standard,
    high
};

} // namespace tavrin
