# The README's commands. Each installs what it needs, configures its own build
# folder and builds only what it runs.
JOBS ?= $(shell nproc)
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: run play screenshots test tsan bench fuzz format format-check deps clean

deps:
	@./scripts/install-deps.sh

run: deps
	cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF
	cmake --build build/release --target vorn town_package -j $(JOBS)
	./build/release/tools/vorn/vorn run --strict

# The sample in a window (SDL_VIDEODRIVER=offscreen plays it without a display).
play: deps
	cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF
	cmake --build build/release --target vorn town_package -j $(JOBS)
	./build/release/tools/vorn/vorn play

# Pictures of the sample's two windows: the login window early on, the town at the end.
screenshots: deps
	cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF
	cmake --build build/release --target vorn town_package -j $(JOBS)
	mkdir -p build/screenshots
	./build/release/tools/vorn/vorn run --virtual-clock --quiet --screenshot build/screenshots/login.png --at-frame 20
	./build/release/tools/vorn/vorn run --virtual-clock --quiet --screenshot build/screenshots/town.png
	./build/release/tools/vorn/vorn run --virtual-clock --quiet --screenshot build/screenshots/town-moved.png \
		--drag TownMap,120,-40 --pinch TownMap,1.02 --twist TownMap,3

# The suites run shuffled (the seed is printed at the top of each suite's
# output): no test may depend on the order of another.
test: deps
	cmake -S . -B build/test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=address,undefined
	cmake --build build/test -j $(JOBS)
	cd build/test && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 GTEST_SHUFFLE=1 \
		ctest --output-on-failure -j $(JOBS)

tsan: deps
	cmake -S . -B build/tsan $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=thread
	cmake --build build/tsan -j $(JOBS)
	cd build/tsan && TSAN_OPTIONS=halt_on_error=1 GTEST_SHUFFLE=1 ctest --output-on-failure -L threads -j $(JOBS)

bench: deps
	cmake -S . -B build/bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=ON
	cmake --build build/bench --target benchmarks -j $(JOBS)
	@for b in build/bench/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

# Builds every libFuzzer target with clang (ASan and UBSan) and runs each for
# FUZZ_SECONDS, seeded from tests/data/<topic>/ when there is one (fuzz_nrbf:
# tests/data/nrbf); any crash fails. Findings land in build/fuzz/findings/.
# The build is lean: -O1 with line tables only, and only what the targets link.
FUZZ_SECONDS ?= 60
fuzz:
	@./scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
		-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
		-DVORN_BUILD_TESTS=OFF -DVORN_BUILD_FUZZ=ON -DVORN_SANITIZE=address,undefined
	cmake --build build/fuzz --target fuzzers -j $(JOBS)
	@mkdir -p build/fuzz/findings
	@for f in build/fuzz/fuzz/fuzz_*; do name=$$(basename $$f); topic=$${name#fuzz_}; \
		echo "== $$name"; mkdir -p build/fuzz/corpus/$$name; \
		seeds=""; [ -d tests/data/$$topic ] && seeds=tests/data/$$topic; \
		$$f -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=build/fuzz/findings/ \
			build/fuzz/corpus/$$name $$seeds || exit 1; done

# Every C++ file of the tree follows .clang-format: `make format` rewrites them,
# `make format-check` (run by CI) lists the files that differ and fails.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format:
	@./scripts/install-deps.sh format
	@clang-format -i $(FORMAT_FILES)
	@echo "formatted $(words $(FORMAT_FILES)) files"

format-check:
	@./scripts/install-deps.sh format
	@clang-format --dry-run -Werror $(FORMAT_FILES)

clean:
	rm -rf build
