/* Linked into every binary of the Linux release, which is built with GCC 12 against glibc 2.31
 * (cmake/linux-x86_64-bullseye.cmake): the two symbols GCC 12's libstdc++.a asks of glibc that
 * glibc 2.31 lacks, since that archive was compiled against glibc 2.36. Both are hidden: no
 * binary exports them, and none binds to the C library's own where it has them. */

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/random.h>
#include <unistd.h>

/* glibc 2.32 sets this while a process has a single thread, and libstdc++ then skips atomic
 * reference counts (static locals' guards, locales, shared_ptr). Never set here: libstdc++
 * always takes the atomic path, which is right in any process. */
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;

/* glibc 2.36: std::random_device's "arc4random" source, and its default on a processor without
 * RDSEED and RDRAND. Four bytes from the kernel's generator (getrandom, glibc 2.25), or from
 * /dev/urandom where the kernel has no getrandom; like glibc's, it aborts when neither gives. */
__attribute__((visibility("hidden"))) uint32_t arc4random(void)
{
    uint32_t value;
    ssize_t got;
    while ((got = getrandom(&value, sizeof value, 0)) < 0 && errno == EINTR)
        ;
    if (got == (ssize_t)sizeof value)
        return value;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        while ((got = read(fd, &value, sizeof value)) < 0 && errno == EINTR)
            ;
        close(fd);
        if (got == (ssize_t)sizeof value)
            return value;
    }
    abort();
}
