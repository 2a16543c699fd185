# Quorvale: `make run` to play, `make test` for the whole suite, `make bench` for the figures.
JOBS ?= $(shell nproc)

.PHONY: run test bench bench-window fuzz deps clean

deps:
	@scripts/install-deps.sh

build/release/quorvale: deps
	@cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUORVALE_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS) --target quorvale

run: build/release/quorvale
	build/release/quorvale

test: deps
	@cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DQUORVALE_SANITIZE=ON -DQUORVALE_WERROR=ON >/dev/null
	@cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQUORVALE_TESTS=OFF -DQUORVALE_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	build/bench/bench/quorvale_bench

# The real binary in a window under Xvfb, the left button held: frames per second as balls pile up.
bench-window: build/release/quorvale
	scripts/bench-window.sh 1500 build/release/quorvale

fuzz: deps
	scripts/fuzz.sh 300

clean:
	rm -rf build
