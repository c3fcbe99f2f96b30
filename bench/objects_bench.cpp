// Message sends and object turnover.
#include <benchmark/benchmark.h>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"

namespace {

// Times a message send to a trivial method, and the creation and deletion of an object. Both use
// one class, built on first use by bench_class, whose methods allocate the instance, free it and
// return the id for reuse. That recycling lets the turnover loop run for any number of iterations
// without using up a new id each time.
intptr_t add_two(int32_t, intptr_t a, intptr_t b, intptr_t, intptr_t) { return a + b; }

intptr_t make_instance(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ObjectRecord* record = object_record(id);
    // The size comes from the class record, 96 bytes here, and free_instance must pass the same
    // size back to block_free.
    record->instance = block_alloc_zeroed(static_cast<size_t>(record->object_class->instance_size));
    return 1;
}

intptr_t free_instance(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ObjectRecord* record = object_record(id);
    block_free(record->instance, static_cast<size_t>(record->object_class->instance_size));
    record->instance = nullptr;
    return 1;
}

// Ids come back to the free chain, as for classes whose objects come and go often.
intptr_t give_id_back(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return recycle_object_id(id); }

ClassRecord* bench_class() {
    static ClassRecord* object_class = [] {
        setup_symbols();
        setup_objects();
        // The counts given to declare_method include the object's id: bench_add takes the id, a
        // and b, hence 3, and is sent with send3.
        ClassRecord* made = create_class(sizeof(ClassRecord), "Bench", 96, nullptr);
        declare_method(made, "create", 1, make_instance);
        declare_method(made, "destroy", 1, free_instance);
        declare_method(made, "remove", 1, give_id_back);
        declare_method(made, "bench_add", 3, add_two);
        return made;
    }();
    return object_class;
}

void BM_send3(benchmark::State& state) {
    const int32_t id = new_object(bench_class());
    const Symbol* message = getsym("bench_add");
    intptr_t a = 1;
    for (auto _ : state) {
        // Each result is the next argument, 1, 2, 3 and so on, so no send can be dropped or start
        // before the previous one has its answer.
        a = send3(id, message, a, 1);
        benchmark::DoNotOptimize(a);
    }
    delete_object(id);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_send3);

void BM_new_delete_object(benchmark::State& state) {
    ClassRecord* object_class = bench_class();
    for (auto _ : state) {
        const int32_t id = new_object(object_class);
        benchmark::DoNotOptimize(id);
        delete_object(id);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_new_delete_object);

}  // namespace

BENCHMARK_MAIN();
