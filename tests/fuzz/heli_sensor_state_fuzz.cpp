// Sensor turret snapshot text: any text loaded into a helicopter's sensor
// loads or is refused (0); a loaded sensor keeps its view flag 0 or 1 and
// then runs its frames (placement, view, damage, zoom, switch), whatever
// owner the text named, without undefined behaviour.
#include <cstddef>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/clock.h"
#include "sim/heli/head.h"
#include "sim/heli/sensor.h"
#include "tests/fuzz/heli_fuzz.h"

// The bytes are loaded as state.txt into the sensor of a newly read Vortak2. If load_state accepts
// them, the helicopter's sensor angles are overwritten, a run of messages and one zoom step
// follow, and the sensor's own angles and zoom must end within their limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (heli_fuzz::set_up("heli_sensor_state"), init_sensor_class(), init_head_class(), true);
    (void)ready;
    static Symbol* load_state = getsym("load_state");
    const fuzz::Files& f = objects_fuzz::files("heli_sensor_state");
    frame_ms = 20;
    frame_delta = 2;
    FileHandle* in = nullptr;
    try {
        const char body[] = ":Type VORTAK 2 ";
        const int32_t heli = heli_fuzz::read_vortak("Vortak2", body, sizeof body - 1);
        // A helicopter without data gives 0, which skips the load below.
        const int32_t sensor = vortak_data(heli) != nullptr ? vortak_data(heli)->sensor : 0;
        if (fuzz::write_file(f.dir + "state.txt", data, size)) in = sfopen(f.path, "state.txt", "r");
        if (sensor != 0 && in != nullptr && send2(sensor, load_state, reinterpret_cast<intptr_t>(in)) != 0) {
            const SensorData* s = sensor_data(sensor);
            if (s->view != 0 && s->view != 1) std::abort();
            // The input's length sets the demanded angles: 100 bytes give an elevation of 97700
            // and an azimuth of -161300.
            vortak_data(heli)->sensor_elevation = static_cast<int32_t>(size * 977);
            vortak_data(heli)->sensor_azimuth = -static_cast<int32_t>(size * 1613);
            // The first two messages come round again at the end, so they also run on what the
            // damage and switch messages left.
            for (const char* message : {"special_update", "update_viewpos", "recalc_damage", "cycle_sensors_symbol",
                                        "special_update", "update_viewpos"}) {
                send1(sensor, getsym(message));
                if (sensor_data(sensor) == nullptr) break;
            }
            game_time += 30;
            zoom_sensor(sensor, 1);
            // Fetched afresh, because the sensor may have lost its data since the load; in that
            // case there is nothing to check.
            const SensorData* after = sensor_data(sensor);
            if (after != nullptr &&
                (after->elevation < SENSOR_ELEVATION_MIN || after->elevation > SENSOR_ELEVATION_MAX ||
                 after->azimuth < -SENSOR_AZIMUTH_LIMIT || after->azimuth > SENSOR_AZIMUTH_LIMIT ||
                 after->zoom < 1 || after->zoom > SENSOR_ZOOM_MAX))
                std::abort();
        }
    } catch (const objects_fuzz::ReaderStopped&) {
    }
    if (in != nullptr) sfclose(in);
    // Reset by hand so the name does not carry this input's value into the next.
    getsym("Vortak2")->value = make_int_value(0);
    heli_fuzz::clear();
    return 0;
}
