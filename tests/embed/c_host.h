/* A host written in C (c_host.c), for the tests. */
#ifndef VK_C_HOST_H
#define VK_C_HOST_H

#ifdef __cplusplus
extern "C" {
#endif

/* Registers a native function from C and evaluates twice(x) with it. */
double vk_c_host_twice(double x);

#ifdef __cplusplus
}
#endif

#endif
