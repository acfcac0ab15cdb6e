/*
 * Supplies random words and shuffles from either an installed source or a per-thread reader of
 * /dev/urandom. The default shuffle takes its seed through the virtual draw, so a source that
 * overrides only draw also determines the resulting order.
 */
#include "core/randomsource.h"

#include "core/mt19937.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

std::atomic<RandomSource *> g_override{nullptr};

// The system's non-blocking random source, one open descriptor per thread. Several words
// are read in one go so that the 624 seed words of a shuffle cost one system call.
class SystemRandomSource : public RandomSource
{
public:
    SystemRandomSource()
    {
        m_fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            throw std::system_error(errno, std::generic_category(), "random device: cannot open /dev/urandom");
    }
    ~SystemRandomSource() override { ::close(m_fd); }

    uint32_t draw() override
    {
        uint32_t word = 0;
        draw(&word, 1);
        return word;
    }

    void draw(uint32_t *out, size_t n) override
    {
        auto *bytes = reinterpret_cast<unsigned char *>(out);
        size_t left = n * sizeof(uint32_t);
        while (left > 0) {
            // A read may deliver fewer bytes than asked, so the loop advances by what arrived; a
            // signal interruption simply repeats the call.
            const ssize_t got = ::read(m_fd, bytes, left);
            if (got < 0 && errno == EINTR)
                continue;
            // End of file sets no errno, so a read of 0 bytes is reported as EIO instead of
            // looping for ever.
            if (got <= 0)
                throw std::system_error(got < 0 ? errno : EIO, std::generic_category(),
                                        "random device: cannot read /dev/urandom");
            bytes += got;
            left -= static_cast<size_t>(got);
        }
    }

private:
    int m_fd = -1;
};

// Number of bits needed to write d (d >= 1).
unsigned bitWidth(uint32_t d)
{
    unsigned w = 0;
    while (d) {
        ++w;
        d >>= 1;
    }
    return w;
}

} // namespace

RandomSource::~RandomSource() = default;

void RandomSource::draw(uint32_t *out, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = draw();
}

void RandomSource::shuffle(int *array, unsigned count)
{
    uint32_t seed[Mt19937::StateSize];
    // Drawn before the size check, so a shuffle of any size advances the source by the same 624
    // words.
    draw(seed, Mt19937::StateSize);
    Mt19937 generator(seed);
    if (count < 2)
        return;
    for (unsigned i = 0; i + 1 < count; ++i) {
        // d is the largest offset from i that stays inside the array. With count 52 and i = 0, d
        // is 51, w is 6 and the mask is 63.
        const uint32_t d = count - 1 - i;
        const unsigned w = bitWidth(d);
        // Shifting a 32-bit value by 32 is undefined, hence the separate case for full width.
        const uint32_t mask = w >= 32 ? 0xFFFFFFFFu : ((1u << w) - 1u);
        uint32_t j;
        // Offsets above d are drawn again, not reduced by a modulo, which would favour small ones:
        // for d = 51, the values 52 to 63 are rejected.
        do {
            j = generator() & mask;
        } while (j > d);
        if (j != 0)
            std::swap(array[i], array[i + j]);
    }
}

RandomSource &RandomSource::current()
{
    if (RandomSource *source = g_override.load(std::memory_order_acquire))
        return *source;
    thread_local std::unique_ptr<SystemRandomSource> device;
    // If the constructor throws, the pointer stays null and the thread's next call tries to open
    // the device again.
    if (!device)
        device = std::make_unique<SystemRandomSource>();
    return *device;
}

void RandomSource::setOverride(RandomSource *source)
{
    g_override.store(source, std::memory_order_release);
}

ScopedRandomSource::ScopedRandomSource(RandomSource &source) : m_previous(g_override.exchange(&source)) {}

ScopedRandomSource::~ScopedRandomSource()
{
    g_override.store(m_previous);
}
