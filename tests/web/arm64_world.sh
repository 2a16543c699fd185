#!/bin/sh
# The ARM64 world program ($QUORVALE_ARM64_WORLD) under qemu, started as the native program is, so
# that a page test written against the native program compares the page with ARM64 instead.
exec qemu-aarch64-static -L /usr/aarch64-linux-gnu "${QUORVALE_ARM64_WORLD:?the ARM64 world program}" "$@"
