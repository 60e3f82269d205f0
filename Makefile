# The two commands of the README, over CMake and Ninja.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# The targets `build` and `test` build; all by default (the sanitizer builds of .ci/run: orvia_tests).
TARGETS ?=

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 4
TSAN_BUILD ?= build-tsan
# The open and save tests run under ThreadSanitizer.
TSAN_TESTS ?= NativeFormat*:NativeRobustness*:*Persistence*:GVDocument*:*Thumbnail*
# The script bridge's thread tests run under ThreadSanitizer too (the engine's own library is not
# instrumented; app/script/tests/tsan.supp names it). The hop to the main thread from a background
# script is not among them: under ThreadSanitizer the engine's collector waits for ever for a thread
# it suspends with a signal, which the sanitizer holds back.
TSAN_SCRIPT_TESTS ?= *TwoThreadsEvaluateInOneRuntime*:*RunLoopThread*:*SyncOnBackground*:*InstallRunloop*
# The command bar's entry table used by the launch's background installation, the harvest, scripts and
# searches at once.
TSAN_SHELL_TESTS ?= CommandBar.RegistrationsSearchesAndResetsFromSeveralThreadsAtOnce
# The plotter brush engine: samples appended on the main thread while the plotter's queue plots them,
# and a widget's pending curve points taken while another thread adds them; the brush designer's
# scratch area, whose last stroke is drawn again on a thread of its own.
# Dab passes left running on the queue while the stroke handles the next event.
TSAN_BRUSHES_TESTS ?= KLBrushPlotter*:KLBrushingWidget.APlottedStroke*:KLBrushingWidget.PendingCurvePoints*:ScratchAreaTest.*:KLMetalBrushDabber.QueuedPasses*:KLVelocityBrushWorkerTest.AStrokeSentAsFast*:GVBrushesEndToEnd.MovesFaster*
# The data merge's export: the loop on a background queue enters the main thread for each row's
# preview and flattening, and encodes and writes on its own thread (rows written as previewed, names
# made unique, a cancel between rows, the undo steps kept, a write that fails).
TSAN_DIALOGS_TESTS ?= GVDataMerge.NamesFromTheFileStayInsideTheFolderAndNeverOverwriteEachOther:$\
  GVDataMerge.TheExportWritesOneFilePerRowAsPreviewedAndLeavesTheDocumentAsItWas:$\
  GVDataMerge.ACancelledExportKeepsItsFilesAndStillRestoresTheDocument:$\
  GVDataMerge.AfterAnExportTheUndoAndRedoStepsAreThoseFromBefore:$\
  GVDataMerge.AWriteThatFailsEndsWithTheErrorAlert
# The shape layer's passes, whose bands are drawn at once while the main thread edits between them, and
# processing passes that run a snapshot of the processor chain while the main thread edits the chain.
TSAN_GRAPHICS_TESTS ?= GVShapeLayerThreads.*:GVBezierShapeThreads.*
# Glyphs of one font drawn, measured and outlined on several threads at once, as the layer's bands do.
TSAN_CG_TESTS ?= TextDrawing.OneFontDrawnOnSeveralThreadsAtOnce*:Drawing.TheSameStrokesDrawnOnSeveralThreadsAtOnce*

.PHONY: deps configure build run test bench format format-check clean fuzz fuzz-run tsan tsan-build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

run: build
	./$(BUILD)/app/orvia

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# libFuzzer targets of fuzz/, built with clang under ASan and UBSan, and their seed corpora.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DORVIA_FUZZ=ON -DORVIA_BENCHMARKS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz

# Each fuzz target for FUZZ_SECONDS on FUZZ_JOBS processes; fails on any finding.
fuzz-run: fuzz
	@fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The open and save tests under ThreadSanitizer.
tsan-build: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DORVIA_TSAN=ON -DORVIA_BENCHMARKS=OFF >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target orvia_document_tests orvia_layers_tests orvia_script_tests orvia_shell_tests \
	  orvia_brushes_tests orvia_graphics_tests orvia_platform_cg_tests orvia_dialogs_tests

tsan: tsan-build
	TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tools/testing/tsan.supp" \
	  $(TSAN_BUILD)/app/document/orvia_document_tests --gtest_filter='$(TSAN_TESTS)' --gtest_brief=1
	TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tools/testing/tsan.supp" \
	  $(TSAN_BUILD)/app/layers/orvia_layers_tests --gtest_filter='$(TSAN_TESTS)' --gtest_brief=1
	TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/app/script/tests/tsan.supp" \
	  $(TSAN_BUILD)/app/script/orvia_script_tests --gtest_filter='$(TSAN_SCRIPT_TESTS)' --gtest_brief=1
	TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tools/testing/tsan.supp" \
	  $(TSAN_BUILD)/app/shell/orvia_shell_tests --gtest_filter='$(TSAN_SHELL_TESTS)' --gtest_brief=1
	TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tools/testing/tsan.supp" \
	  $(TSAN_BUILD)/app/brushes/orvia_brushes_tests --gtest_filter='$(TSAN_BRUSHES_TESTS)' --gtest_brief=1
	TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tools/testing/tsan.supp" \
	  $(TSAN_BUILD)/app/graphics/orvia_graphics_tests --gtest_filter='$(TSAN_GRAPHICS_TESTS)' --gtest_brief=1
	TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tools/testing/tsan.supp" \
	  $(TSAN_BUILD)/platform/cg/orvia_platform_cg_tests --gtest_filter='$(TSAN_CG_TESTS)' --gtest_brief=1
	TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tools/testing/tsan.supp" \
	  $(TSAN_BUILD)/app/dialogs/orvia_dialogs_tests --gtest_filter='$(TSAN_DIALOGS_TESTS)' --gtest_brief=1

format:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

format-check:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD)
