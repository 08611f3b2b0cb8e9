#include "tools/common/ProgressDisplay.h"

#include <algorithm>
#include <cmath>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double barRedrawSeconds = 0.2;   // at most five redraws a second
constexpr double hourlyLinesUpTo = 100;    // hours; longer runs get a line per tenth
constexpr int barWidth = 20;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

constexpr double rateWindowSeconds = 10;

// Simulated hours per wall second over the last ten seconds (since the
// start while it is younger), and the wall seconds still to go at that rate
// (negative when unknown).
void measureRate(const ProgressDisplay& d, const ProgressReport& r, Clock::time_point now, double elapsed, double& rate,
                 double& remaining)
{
    double since = elapsed, done = r.t - d.simulatedStart;
    if (!d.recent.empty() && elapsed > rateWindowSeconds) {
        since = secondsBetween(d.recent.front().first, now);
        done = r.t - d.recent.front().second;
    }
    rate = since > 0 && done > 0 ? done / since : 0;
    remaining = rate > 0 ? std::max(0.0, r.endTime - r.t) / rate : -1;
}

// Thins the samples and drops old ones while the second is also ten seconds old. With ages 10.3,
// 10.1 and 9.9 s at the front, the first goes and 10.1 stays, so the window still spans ten
// seconds.
void keepSample(ProgressDisplay& d, const ProgressReport& r, Clock::time_point now)
{
    if (!d.recent.empty() && secondsBetween(d.recent.back().first, now) < barRedrawSeconds)
        return;
    d.recent.emplace_back(now, r.t);
    while (d.recent.size() > 2 && secondsBetween(d.recent[1].first, now) >= rateWindowSeconds)
        d.recent.pop_front();
}

// An end time of 0 counts as done, and a last step beyond the end stays at 100.
double percentOf(const ProgressReport& r) { return r.endTime > 0 ? std::min(100.0, 100.0 * r.t / r.endTime) : 100.0; }

// Columns of the terminal on standard error; 80 when it does not say.
int terminalColumns(std::FILE* out)
{
    winsize size = {};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
        return size.ws_col;
    return 80;
}

// The bar's line in at most `width` characters: the elapsed time goes
// first, then the rate, then the remaining time, then half the bar; the
// percent, the hours and the cells stay to the last.
std::string formatBar(const ProgressDisplay& d, const ProgressReport& r, double elapsed, double rate, double remaining,
                      size_t width)
{
    double percent = percentOf(r);
    std::string eta = remaining < 0 ? "?" : formatDuration(remaining);
    char head[96], rateText[32], elapsedText[48], etaText[48], tail[64];
    std::snprintf(head, sizeof head, "%5.1f%%  %.1f/%g h", percent, r.t, r.endTime);
    std::snprintf(rateText, sizeof rateText, "  %.3g h/s", rate);
    std::snprintf(elapsedText, sizeof elapsedText, "  elapsed %s", formatDuration(elapsed).c_str());
    std::snprintf(etaText, sizeof etaText, "  ETA %s", eta.c_str());
    std::snprintf(tail, sizeof tail, "  %d cells", r.cells);
    const struct {
        int bar;
        bool rate, elapsed, eta;
    } forms[] = {{barWidth, true, true, true},
                 {barWidth, true, false, true},
                 {barWidth, false, false, true},
                 {barWidth, false, false, false},
                 {barWidth / 2, false, false, false}};
    std::string line;
    for (const auto& form : forms) {
        int filled = (int)std::floor(percent / 100.0 * form.bar);
        line = d.scenario + " [" + std::string(filled, '#') + std::string(form.bar - filled, '-') + "] " + head;
        if (form.rate)
            line += rateText;
        if (form.elapsed)
            line += elapsedText;
        if (form.eta)
            line += etaText;
        line += tail;
        if (line.size() <= width)
            return line;
    }
    line.resize(width);
    return line;
}

void drawBar(ProgressDisplay& d, const ProgressReport& r, Clock::time_point now)
{
    double elapsed = secondsBetween(d.wallStart, now), rate, remaining;
    measureRate(d, r, now, elapsed, rate, remaining);
    // Wider than the terminal, a line would wrap and the carriage return
    // would no longer go back to its start.
    std::string line = formatBar(d, r, elapsed, rate, remaining, (size_t)terminalColumns(d.out) - 1);
    std::fprintf(d.out, "\r%s\x1b[K", line.c_str());
    std::fflush(d.out);
    d.lineOpen = true;
    d.lastDrawn = now;
}

void writeLine(ProgressDisplay& d, const ProgressReport& r, Clock::time_point now)
{
    double elapsed = secondsBetween(d.wallStart, now), rate, remaining;
    measureRate(d, r, now, elapsed, rate, remaining);
    std::fprintf(d.out, "%s: t = %.1f of %g h (%.0f%%), %.3g h/s, elapsed %s, remaining %s, %d cells\n",
                 d.scenario.c_str(), r.t, r.endTime, percentOf(r), rate, formatDuration(elapsed).c_str(),
                 remaining < 0 ? "?" : formatDuration(remaining).c_str(), r.cells);
    std::fflush(d.out);
}

// The first line is due one interval after the start: at 1 h, or at a
// tenth of the run.
double lineInterval(const ProgressReport& r) { return r.endTime > hourlyLinesUpTo ? r.endTime / 10 : 1.0; }

double nextMark(double t, double interval) { return (std::floor(t / interval + 1e-9) + 1) * interval; }

}   // namespace

bool parseProgressMode(const std::string& text, ProgressMode& mode)
{
    const struct {
        const char* name;
        ProgressMode mode;
    } modes[] = {{"bar", ProgressMode::bar},
                 {"lines", ProgressMode::lines},
                 {"steps", ProgressMode::steps},
                 {"none", ProgressMode::none}};
    for (const auto& m : modes)
        if (text == m.name) {
            mode = m.mode;
            return true;
        }
    return false;
}

ProgressMode defaultProgressMode() { return isatty(STDERR_FILENO) ? ProgressMode::bar : ProgressMode::lines; }

std::string formatDuration(double seconds)
{
    // Rounding comes before the split, so 59.6 s becomes "1:00" and not "0:60".
    long total = seconds > 0 ? (long)std::lround(seconds) : 0;
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

void showProgress(ProgressDisplay& d, const ProgressReport& r)
{
    Clock::time_point now = d.clock();
    if (!d.started) {
        d.started = true;
        d.wallStart = now;
        d.simulatedStart = r.t;
        d.nextLine = nextMark(r.t, lineInterval(r));
    }
    d.last = r;
    keepSample(d, r, now);
    switch (d.mode) {
    case ProgressMode::steps:
        std::fputs(r.stepLine.c_str(), d.out);
        d.lineOpen = true;
        break;
    case ProgressMode::bar:
        if (d.lastDrawn == Clock::time_point() || secondsBetween(d.lastDrawn, now) >= barRedrawSeconds)
            drawBar(d, r, now);
        break;
    case ProgressMode::lines:
        // A line at every mark, and one at the end.
        if (!d.endShown && (r.t >= d.nextLine - 1e-6 || r.t >= r.endTime)) {
            writeLine(d, r, now);
            d.nextLine = nextMark(r.t, lineInterval(r));
            d.endShown = r.t >= r.endTime;
        }
        break;
    case ProgressMode::none:
        break;
    }
}

ProgressDisplay makeProgressDisplay(ProgressMode mode, const std::string& scenario)
{
    ProgressDisplay display;
    display.mode = mode;
    display.scenario = scenario;
    return display;
}

ProgressCallback progressCallback(ProgressDisplay& display)
{
    if (display.mode == ProgressMode::none)
        return {};
    return [&display](const ProgressReport& report) { showProgress(display, report); };
}

void finishProgress(ProgressDisplay& d)
{
    if (d.started && d.mode == ProgressMode::bar)
        drawBar(d, d.last, d.clock());
    if (d.lineOpen)
        std::fputc('\n', d.out);
    d.lineOpen = false;
    std::fflush(d.out);
}

void clearProgressLine(ProgressDisplay& d)
{
    if (d.mode != ProgressMode::bar || !d.lineOpen)
        return;
    std::fputs("\r\x1b[K", d.out);
    std::fflush(d.out);
    d.lineOpen = false;
    d.lastDrawn = Clock::time_point();   // drawn again at the next report
}
