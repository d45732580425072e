# The two commands of the README: `make demo` and `make test`.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
DEMO_DIR   ?= scratch/demo

.PHONY: all build demo test deps build-deps bench format clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Runs the editor on a fresh copy of the bundled sample hall of fame.
demo: build-deps build
	rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR)
	cp samples/HALLFAME $(DEMO_DIR)/HALLFAME
	cd $(DEMO_DIR) && "$(CURDIR)/$(BUILD)/hofedit"

deps:
	scripts/install-deps.sh test

build-deps:
	scripts/install-deps.sh build

test: deps build
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DHOFEDIT_TESTS=ON -DHOFEDIT_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

# Frame sizes, work per key and start-up time (Release build).
bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHOFEDIT_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target hofedit_bench
	build-bench/hofedit_bench

format:
	find app cli dos failure fieldedit pc posix screen terminal tests bench main.cpp -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) scratch
