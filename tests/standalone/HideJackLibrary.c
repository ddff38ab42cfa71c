/* Preloaded (LD_PRELOAD) into the Standalone by its JACK tests: dlopen fails for JACK's client
   library (libjack.so.0, libjack.so), as on a system where none is installed, and passes every
   other library on to the real dlopen. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <string.h>

void* dlopen (const char* file, int mode)
{
    static void* (*next) (const char*, int) = NULL;
    if (next == NULL)
        next = (void* (*) (const char*, int)) dlsym (RTLD_NEXT, "dlopen");

    if (file != NULL)
    {
        const char* name = strrchr (file, '/');
        name = name != NULL ? name + 1 : file;
        if (strncmp (name, "libjack.so", 10) == 0)
            return NULL;
    }
    return next (file, mode);
}
