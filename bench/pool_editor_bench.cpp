// The pool editor with many rows: selecting rows through the steps a peer or a test sends
// (every other row; the even rows, then the odd ones) and removing the selected rows.

#include <benchmark/benchmark.h>

#include <QListWidget>
#include <string>

#include "cheats/pool_editor.h"
#include "platform/vcl/dialog_steps.h"

namespace {

std::unique_ptr<TForm16> Editor(std::int64_t rows) {
    auto editor = std::make_unique<TForm16>(nullptr);
    QStringList names;
    // Row texts repeat every 198 rows; 198,000 rows are 1,000 copies.
    for (std::int64_t i = 0; i < rows; ++i) names << TForm16::RowText(1 + int(i % 198));
    editor->ListBox1->addItems(names);
    editor->show();
    return editor;
}

// "ListBox1=" with every other row from `first`.
std::vector<vcl::Step> Select(std::int64_t rows, std::int64_t first) {
    // For example, rows = 5 and first = 0 give "ListBox1=0,2,4".
    QString text = "ListBox1=";
    for (std::int64_t i = first; i < rows; i += 2) {
        if (i != first) text += ',';
        text += QString::number(i);
    }
    return *vcl::ParseSteps(text);
}

void Run(benchmark::State& state, TForm16& editor, const std::vector<vcl::Step>& steps) {
    // An error from the steps marks the run as failed, with the error's text.
    if (const auto error = vcl::RunSteps(editor, steps))
        state.SkipWithError(error->toStdString().c_str());
}

void BM_PoolEditorSelectEveryOther(benchmark::State& state) {
    const auto editor = Editor(state.range(0));
    const auto evens = Select(state.range(0), 0);
    for (auto _ : state) Run(state, *editor, evens);
}

void BM_PoolEditorSelectEvensThenOdds(benchmark::State& state) {
    const auto editor = Editor(state.range(0));
    const auto evens = Select(state.range(0), 0);
    const auto odds = Select(state.range(0), 1);
    for (auto _ : state) {
        Run(state, *editor, evens);
        Run(state, *editor, odds);
    }
}

void BM_PoolEditorRemoveEveryOther(benchmark::State& state) {
    for (auto _ : state) {
        // Building the editor and selecting rows are paused, so only Button2Click is timed.
        state.PauseTiming();
        const auto editor = Editor(state.range(0));
        Run(state, *editor, Select(state.range(0), 0));
        state.ResumeTiming();
        editor->Button2Click(nullptr);
        state.PauseTiming();
        // Removing the even rows of 10,000 should leave 5,000. Every row count used is even.
        if (editor->ListBox1->count() != state.range(0) / 2) state.SkipWithError("rows left");
        state.ResumeTiming();
    }
}

// Each benchmark runs a single iteration per row count.
#define ROWS ->Arg(10000)->Arg(20000)->Arg(40000)->Arg(198000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PoolEditorSelectEveryOther) ROWS->Iterations(1);
BENCHMARK(BM_PoolEditorSelectEvensThenOdds) ROWS->Iterations(1);
BENCHMARK(BM_PoolEditorRemoveEveryOther) ROWS->Iterations(1);

}  // namespace
