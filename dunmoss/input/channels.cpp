// The analog and POV modules, one implementation over two banks: per
// channel a value, one primary registration and a list of extra
// registrations drawn from a small pool of each bank.
#include "dunmoss/input/channels.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dunmoss/input/joystick.h"
#include "dunmoss/runtime/fatal.h"

namespace {

struct ExtraRegistration {
    bool used;
    int32_t channel;
    int32_t* address;
};

// One kind of channel. Analog and POV channels differ only in the fields
// given at start: their number, their value at rest, whether an unchanged
// value is written again, the joystick use count and the words of their
// warnings.
struct ChannelBank {
    int32_t count;
    int32_t rest_value;  // value of every channel after set-up
    bool write_unchanged;
    void (*count_use)(int32_t channel, int delta);
    const char* kind;           // "analog", "pov" in the set-up warnings
    const char* twin_warning;   // a second registration on one channel
    bool set_up = false;
    std::vector<int32_t> value = std::vector<int32_t>(static_cast<size_t>(count), 0);
    std::vector<int32_t*> primary = std::vector<int32_t*>(static_cast<size_t>(count), nullptr);
    // Record indices of each channel's extra registrations, newest first.
    std::vector<std::vector<int32_t>> extras_of = std::vector<std::vector<int32_t>>(static_cast<size_t>(count));
    std::array<ExtraRegistration, CHANNEL_EXTRA_REGISTRATIONS> extra{};
};

ChannelBank analog{ANALOG_CHANNELS, 0, true, joystick_use_axis, "analog",
                   "Analog channel registered to two functions"};
ChannelBank pov{POV_CHANNELS, -1, false, joystick_use_hat, "pov", "POV channel registered to two functions"};

bool is_channel(const ChannelBank& bank, int32_t channel) { return channel >= 0 && channel < bank.count; }

void unregister(ChannelBank& bank, int32_t number) {
    if (number < 0) return;
    if (number < bank.count) {
        if (bank.primary[number] == nullptr) return;
        bank.primary[number] = nullptr;
        bank.count_use(number, -1);
        return;
    }
    const int32_t index = number - bank.count;
    if (index >= CHANNEL_EXTRA_REGISTRATIONS || !bank.extra[index].used) return;
    ExtraRegistration& e = bank.extra[index];
    auto& list = bank.extras_of[e.channel];
    list.erase(std::remove(list.begin(), list.end(), index), list.end());
    e.used = false;
    e.address = nullptr;
    bank.count_use(e.channel, -1);
}

void clear(ChannelBank& bank) {
    for (int32_t number = 0; number < bank.count + CHANNEL_EXTRA_REGISTRATIONS; ++number)
        unregister(bank, number);
    std::fill(bank.value.begin(), bank.value.end(), bank.rest_value);
}

int setup(ChannelBank& bank) {
    if (bank.set_up) {
        debug_trace("WARNING", "Virtual %s setup called when already setup", bank.kind);
        return 1;
    }
    clear(bank);
    bank.set_up = true;
    return 1;
}

void tidyup(ChannelBank& bank) {
    if (!bank.set_up) {
        debug_trace("WARNING", "Virtual %s tidyup without previous setup.", bank.kind);
        return;
    }
    clear(bank);
    bank.set_up = false;
}

int32_t register_on(ChannelBank& bank, int32_t channel, int32_t* address) {
    if (!is_channel(bank, channel) || address == nullptr) return -1;
    int32_t number;
    if (bank.primary[channel] == nullptr) {
        bank.primary[channel] = address;
        number = channel;
    } else {
        debug_trace("WARNING", "%s", bank.twin_warning);
        const auto free = std::find_if(bank.extra.begin(), bank.extra.end(),
                                       [](const ExtraRegistration& e) { return !e.used; });
        if (free == bank.extra.end()) return -1;
        const int32_t index = static_cast<int32_t>(free - bank.extra.begin());
        *free = {true, channel, address};
        auto& list = bank.extras_of[channel];
        list.insert(list.begin(), index);
        number = bank.count + index;
    }
    *address = bank.value[channel];
    bank.count_use(channel, +1);
    return number;
}

void set_value(ChannelBank& bank, int32_t channel, int32_t value) {
    if (!is_channel(bank, channel)) return;
    if (!bank.write_unchanged && bank.value[channel] == value) return;
    bank.value[channel] = value;
    if (bank.primary[channel]) *bank.primary[channel] = value;
    for (int32_t index : bank.extras_of[channel]) *bank.extra[index].address = value;
}

}  // namespace

int analog_setup() { return setup(analog); }
void analog_tidyup() { tidyup(analog); }
int32_t analog_register(int32_t channel, int32_t* address) { return register_on(analog, channel, address); }
void analog_unregister(int32_t registration) { unregister(analog, registration); }
void analog_set(int32_t channel, int32_t value) { set_value(analog, channel, value); }

int pov_setup() { return setup(pov); }
void pov_tidyup() { tidyup(pov); }
int32_t pov_register(int32_t channel, int32_t* address) { return register_on(pov, channel, address); }
void pov_unregister(int32_t registration) { unregister(pov, registration); }
void pov_set(int32_t channel, int32_t value) { set_value(pov, channel, value); }
