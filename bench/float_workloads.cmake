# The single-precision vector workloads, with and without FIPR. Their multiply-adds are
# written out as fused operations, so nothing else may be contracted, on the SH-4 or on
# the host that checks the result.
kestrova_bench_workload(float_vectors float_vectors.c HOST QEMU CFLAGS -O2 -ffp-contract=off)
kestrova_bench_workload(float_vectors_fipr float_vectors_fipr.c HOST CFLAGS -O2 -ffp-contract=off)
set_property(SOURCE workloads/float_vectors.c workloads/float_vectors_fipr.c APPEND PROPERTY
             COMPILE_OPTIONS -ffp-contract=off)
# Double precision: divides, multiplies and adds with PR = 1.
kestrova_bench_workload(float_double float_double.c HOST QEMU CFLAGS -O2 -ffp-contract=off)
set_property(SOURCE workloads/float_double.c APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
