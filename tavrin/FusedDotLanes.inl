// Body of fusedDotLanes for one instruction set. FusedDot.cpp includes this file once per set,
// inside a namespace that defines the vector type Vec, its lane count kWidth and the operations
// zero(), broadcast (const float*), load (const float*), fused (c, s, acc) = c x s + acc rounded
// once, and store (float*, Vec). Every lane runs its own chain in the order fusedDot uses.

/** numVectors x kWidth lanes from lane `first` on. fixedStreams > 0 fixes the stream count at
    compile time (the two counts the filters use); 0 takes numStreams. */
template <int numVectors, int fixedStreams>
inline void runLanes (const float* coefficients, int n, const float* const* streams, int numStreams,
                      int first, float* out, int outStride) noexcept
{
    const int streamCount = fixedStreams > 0 ? fixedStreams : numStreams;

    Vec acc[static_cast<std::size_t> (numVectors)];
    for (int v = 0; v < numVectors; ++v)
        acc[v] = zero();

    int p = 0, r = 0;   // term m = p x streamCount + r
    for (int m = 0; m < n; ++m)
    {
        const Vec c = broadcast (coefficients + m);
        const float* const s = streams[r] + (first - p);
        for (int v = 0; v < numVectors; ++v)
            acc[v] = fused (c, load (s + v * kWidth), acc[v]);
        if (++r == streamCount)
        {
            r = 0;
            ++p;
        }
    }

    float* const o = out + static_cast<std::ptrdiff_t> (first) * outStride;
    if (outStride == 1)
    {
        for (int v = 0; v < numVectors; ++v)
            store (o + v * kWidth, acc[v]);
        return;
    }

    alignas (64) float lanes[static_cast<std::size_t> (numVectors * kWidth)];
    for (int v = 0; v < numVectors; ++v)
        store (lanes + v * kWidth, acc[v]);
    for (int i = 0; i < numVectors * kWidth; ++i)
        o[static_cast<std::ptrdiff_t> (i) * outStride] = lanes[i];
}

/** One lane at a time, for the lanes left over after the vector groups. */
inline void runSingleLane (const float* coefficients, int n, const float* const* streams, int numStreams,
                           int lane, float* out, int outStride) noexcept
{
    float y = 0.0f;
    int p = 0, r = 0;
    for (int m = 0; m < n; ++m)
    {
        y = std::fma (coefficients[m], streams[r][lane - p], y);
        if (++r == numStreams)
        {
            r = 0;
            ++p;
        }
    }
    out[static_cast<std::ptrdiff_t> (lane) * outStride] = y;
}

template <int fixedStreams>
inline void runAllLanes (const float* coefficients, int n, const float* const* streams, int numStreams,
                         int count, float* out, int outStride) noexcept
{
    // Wide groups first: enough independent chains to keep both FMA pipes busy.
    int first = 0;
    for (; first + 8 * kWidth <= count; first += 8 * kWidth)
        runLanes<8, fixedStreams> (coefficients, n, streams, numStreams, first, out, outStride);
    for (; first + 4 * kWidth <= count; first += 4 * kWidth)
        runLanes<4, fixedStreams> (coefficients, n, streams, numStreams, first, out, outStride);
    for (; first + kWidth <= count; first += kWidth)
        runLanes<1, fixedStreams> (coefficients, n, streams, numStreams, first, out, outStride);
    for (; first < count; ++first)
        runSingleLane (coefficients, n, streams, numStreams, first, out, outStride);
}

void lanes (const float* coefficients, int n, const float* const* streams, int numStreams,
            int count, float* out, int outStride) noexcept
{
    if (numStreams == 1)
        runAllLanes<1> (coefficients, n, streams, numStreams, count, out, outStride);
    else if (numStreams == 2)
        runAllLanes<2> (coefficients, n, streams, numStreams, count, out, outStride);
    else
        runAllLanes<0> (coefficients, n, streams, numStreams, count, out, outStride);
}
