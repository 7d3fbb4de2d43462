/* The float vector workload with its dot products done by FIPR. */
#define USE_FIPR
#include "float_vectors.c"
