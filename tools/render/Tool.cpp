/*
 * Runs one command-line job from argument list to exit code. runTool wraps runSteps, which parses
 * the options, opens the input, resolves the settings once and then carries out the requested
 * steps in a fixed order: render, impulse response, analysis, plot. Each of those steps builds its
 * own ConfiguredProcessor from the shared ResolvedSettings, so no reverb tail or changed parameter
 * passes from one step to the next. Problems with files and settings travel up as juce::Result,
 * while lack of memory travels as an exception caught in runTool. Reports that were asked for go
 * to stdout; summaries, warnings and errors go to stderr, so piped output stays clear of them.
 */
#include "tools/render/Tool.h"

#include "plugin/ParameterText.h"

#include "tools/render/AudioFiles.h"
#include "tools/render/ImpulsePlot.h"
#include "tools/render/Paths.h"
#include "tools/render/Progress.h"
#include "tools/render/Renderer.h"
#include "tools/render/Reports.h"
#include "tools/render/RunFiles.h"
#include "tools/render/Settings.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>

using tesk::Param;

namespace render
{

namespace
{
constexpr const char* programName = "teskreverb-render";
// Upper limit in seconds for --tail and --seconds, and the cap for a response length worked out
// from the processor. At 48000 Hz it comes to 28,800,000 frames.
constexpr double longestResponseSeconds = 600;
// The analysis holds the response and a few band-filtered copies of it in memory.
constexpr juce::int64 longestAnalysedFrames = juce::int64 { 1 } << 23;

void printLine (std::FILE* stream, const juce::String& text)
{
    // File names in messages come out as the bytes they were given as.
    std::fputs (nativeBytes (text + "\n").c_str(), stream);
    // stdout may be buffered, so without the flush a line could appear after later stderr output.
    std::fflush (stream);
}

void printError (const juce::String& message) { printLine (stderr, juce::String (programName) + ": " + message); }

void printWarning (const juce::String& message)
{
    printLine (stderr, juce::String (programName) + ": warning: " + message);
}

// Both ends are accepted. A NaN rate fails the comparisons and so counts as out of range.
bool rateInRange (double rate) { return rate >= 8000 && rate <= 384000; }

juce::String formatDescription (juce::AudioFormat& format, SampleFormat sampleFormat, double rate)
{
    // The float format is spelled out because appending "-bit" to a format name suits only the
    // integer formats.
    const auto bits = sampleFormat == SampleFormat::float32 ? juce::String ("32-bit float")
                                                            : sampleFormatName (sampleFormat) + "-bit";
    // Only the first word of the format name is kept, so "WAV file" gives "WAV", as in "48000 Hz
    // 32-bit float WAV".
    return juce::String (juce::roundToInt (rate)) + " Hz " + bits + " "
           + format.getFormatName().upToFirstOccurrenceOf (" ", false, false);
}

/** Memory that a step of the run could not have, with the line saying what for. */
struct MemoryShortfall
{
    juce::String message; ///< "not enough memory for ..."
};

/** A processor set up with the command line's settings, prepared for offline rendering; throws
    MemoryShortfall when the processor cannot have its memory. */
struct ConfiguredProcessor
{
    // The order of the steps matters: settings first, then the dry switch, then preparation, so
    // that the processor is prepared with the values it will render with. A constructor that
    // returns means a processor with its memory in place; callers need no check of their own.
    ConfiguredProcessor (const ResolvedSettings& settings, double rate, int blockSize, int inputChannels,
                         bool wetOnly = false)
    {
        applySettings (processor, settings);
        // Comes after applySettings, since a state, preset or --set value could otherwise turn the
        // dry signal back on.
        if (wetOnly)
            setPlainValue (processor, Param::dryOn, 0);
        prepareForRender (processor, rate, blockSize, inputChannels);
        // The processor reports missing memory as text instead of throwing. Turning it into an
        // exception here stops a render from running on a half-prepared processor, and runTool
        // prints the text as it is.
        if (const auto lacked = processor.memoryFailure(); lacked.isNotEmpty())
            throw MemoryShortfall { lacked };
    }

    TeskReverbProcessor processor;
};

void warnIfClipped (float peak, SampleFormat sampleFormat, const juce::String& path)
{
    // The peak is linear with 1.0 as full scale, so exactly 1.0 gives no warning and 1.5 is
    // reported as +3.5 dBFS. A float file stores values above 1.0 unchanged, hence the exception
    // for float32.
    if (peak > 1.0f && sampleFormat != SampleFormat::float32)
        printWarning (path + " peaks at +" + juce::String (juce::Decibels::gainToDecibels (peak), 1)
                      + " dBFS and is clipped; lower wet_db or dry_db, or use --bits 32f");
}

/** Replaces NaN and infinite samples in the first n frames by 0, so that the
    dry mix cannot carry them into the output; returns how many there were. */
juce::int64 silenceNonFinite (juce::AudioBuffer<float>& block, int n)
{
    juce::int64 count = 0;
    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        auto* x = block.getWritePointer (c);
        // Only the first n frames are looked at; what the block holds beyond them is left alone.
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (x[i]))
            {
                x[i] = 0;
                // Counts samples, not frames: a stereo frame that is NaN in both channels adds 2.
                ++count;
            }
    }
    return count;
}

/** The file format and sample format of an output. */
struct OutputChoice
{
    // Null until chooseOutput has picked a format; callers use it only after checking that call's
    // result.
    juce::AudioFormat* format = nullptr;
    SampleFormat sampleFormat = SampleFormat::int24;
};

/** Picks the output's format from its name (else fallback) and its sample format from
    --bits (else preferred); fails when they do not fit together. */
juce::Result chooseOutput (const juce::File& target, juce::AudioFormat* fallback,
                           const std::optional<SampleFormat>& bits,
                           const std::function<SampleFormat (juce::AudioFormat&)>& preferred, OutputChoice& out)
{
    // Must come first, because the preferred sample format below depends on the file format found
    // here.
    if (auto r = outputFormatFor (target, fallback, out.format); r.failed())
        return r;
    // The argument of value_or is evaluated in any case, so preferred is called even when --bits
    // is given and must have no side effects that matter.
    out.sampleFormat = bits.value_or (preferred (*out.format));
    // Checks a --bits value and a preferred one alike, before any output file is created.
    return checkSampleFormat (*out.format, out.sampleFormat);
}

/** Warns when IN's audio ends before the length its header gives. */
void warnIfShort (const juce::String& path, const SndfileReader& reader, double rate)
{
    // Also leaves here when the header gives no length, since shortfall() is then 0.
    if (reader.shortfall() <= 0)
        return;
    const auto secondsOf = [rate] (juce::int64 frames) {
        return juce::String (static_cast<double> (frames) / rate, 2);
    };
    // The declared length is rebuilt as present plus missing frames: 240000 present and 240000
    // missing at 48000 Hz read as "5.00 s of 10.00 s".
    printWarning (path + " ends before its header says (" + secondsOf (reader.framesPresent()) + " s of "
                  + secondsOf (reader.framesPresent() + reader.shortfall()) + " s are there); rendered what is there");
}

void printRenderSummary (const Options& options, const OutputChoice& output, double rate, const RenderResult& result,
                         juce::int64 inputFrames, const juce::String& presetName)
{
    const auto secondsOf = [rate] (juce::int64 frames) {
        return juce::String (static_cast<double> (frames) / rate, 2);
    };
    // The tail is whatever was written beyond the input: 480000 frames from an input of 384000 at
    // 48000 Hz show as 10.00 s, input 8.00 s + tail 2.00 s.
    printLine (stderr, "wrote " + options.output + ": " + formatDescription (*output.format, output.sampleFormat, rate)
                           + ", " + secondsOf (result.frames) + " s (input " + secondsOf (inputFrames) + " s + tail "
                           + secondsOf (result.frames - inputFrames) + " s), preset \"" + presetName + "\"");
}

// Streams the input through a new processor into the output, block by block, so the whole file is
// never held here. The output keeps the input's sample rate and has two channels whatever the
// input has. Failures inside the callbacks are noted during the render and turned into a Result
// afterwards; commit is reached only when reading and writing both succeeded.
juce::Result renderFile (const Options& options, const ResolvedSettings& settings, const InputFile& input)
{
    const auto target = fileFor (options.output);
    if (auto r = checkOutputTarget (target, options.output); r.failed())
        return r;

    OutputChoice output;
    // Without --bits the sample format is derived from the input's own, as far as the output's
    // file format allows a choice.
    const auto keepInput = [&] (juce::AudioFormat& f) { return sampleFormatFor (*input.reader, f); };
    if (auto r = chooseOutput (target, input.format, options.bits, keepInput, output); r.failed())
        return r;
    const auto sampleFormat = output.sampleFormat;

    auto& reader = *input.reader;
    const double rate = reader.sampleRate;
    const int channels = static_cast<int> (reader.numChannels);
    ConfiguredProcessor configured (settings, rate, options.blockSize, channels);

    RenderPlan plan;
    plan.inputFrames = reader.lengthInSamples;
    // An explicit --tail is rounded to whole frames, so 2.5 s at 44100 Hz gives 110250. Otherwise
    // the length is worked out from the configured processor, which is why that has to exist
    // first.
    plan.tailFrames = options.tailSeconds ? static_cast<juce::int64> (std::llround (*options.tailSeconds * rate))
                                          : tailFrames (configured.processor, rate);
    plan.blockSize = options.blockSize;

    SafeOutputFile out (target);
    juce::String error;
    auto writer = out.createWriter (*output.format, rate, 2, sampleFormat, error);
    if (writer == nullptr)
        return juce::Result::fail (error);

    bool readFailed = false;
    juce::int64 nonFinite = 0;
    // Without a known length there is no fraction to show.
    ProgressBar progress (ProgressBar::stderrIsTerminal() && ! options.quiet && reader.hasKnownLength(), "rendering");
    const auto result = renderThrough (
        configured.processor, plan,
        [&] (juce::AudioBuffer<float>& block, juce::int64 position, int n) {
            // The read stands left of the || so that it still runs after an earlier failure; the
            // other way round, later blocks would keep stale samples. The flag stays set once one
            // read has failed, and is looked at after the render.
            readFailed = ! reader.read (&block, 0, n, position, true, true) || readFailed;
            if (channels == 1)
                block.clear (1, 0, n); // a mono bus carries one channel; the processor spreads it
            // Runs after the second channel of a mono input is cleared, so a bad sample there
            // counts once, and before the processor gets the block.
            nonFinite += silenceNonFinite (block, n);
            // Must follow the read, which may lower framesPresent() on finding an early end. With
            // 1000 frames present and blocks of 512, the second block returns 488 and a block at
            // position 1024 returns 0, the negative difference being clamped.
            return static_cast<int> (juce::jlimit<juce::int64> (0, n, reader.framesPresent() - position));
        },
        [&] (const juce::AudioBuffer<float>& block, int start, int n) {
            return writer->writeFromAudioSampleBuffer (block, start, n);
        },
        [&] (double fraction) { progress.update (fraction); });
    progress.finish();
    // Destroying the writer completes the file, header included, so this has to happen before
    // commit.
    writer.reset();

    // A read error is reported ahead of a write error, and neither gets as far as commit.
    if (readFailed)
        return juce::Result::fail ("cannot read " + options.input + ": read error");
    if (! result.ok)
        return juce::Result::fail ("cannot write " + options.output + ": write failed (disk full?)");
    if (auto r = out.commit (result.frames, 2); r.failed())
        return r;

    // Asked only after the render: for FLAC, a missing part shows up once a read has run into the
    // end.
    warnIfShort (options.input, *input.reader, rate);
    if (nonFinite > 0)
        printWarning (options.input + ": " + juce::String (nonFinite)
                      + " samples were not numbers (NaN or infinite) and were read as silence");
    warnIfClipped (result.peak, sampleFormat, options.output);
    // Takes the input length from the result rather than the reader's header, so the summary also
    // holds for input that ended early or had no declared length.
    if (! options.quiet)
        printRenderSummary (options, output, rate, result, result.inputFrames,
                            configured.processor.presets.currentName());
    return juce::Result::ok();
}

// Explicit lengths above the limit are refused, with exactly 600 s still allowed, whereas a length
// worked out from the processor is shortened in responseFrames.
juce::Result checkResponseLength (const Options& options)
{
    if (options.tailSeconds && *options.tailSeconds > longestResponseSeconds)
        return juce::Result::fail ("--tail " + juce::String (*options.tailSeconds) + " is too long (at most "
                                   + juce::String (longestResponseSeconds) + " s)");
    if (options.irSeconds && *options.irSeconds > longestResponseSeconds)
        return juce::Result::fail ("--seconds " + juce::String (*options.irSeconds) + " is too long (at most "
                                   + juce::String (longestResponseSeconds) + " s)");
    return juce::Result::ok();
}

juce::int64 responseFrames (const Options& options, const TeskReverbProcessor& processor, double rate)
{
    // At least one frame is rendered: 0.00001 s at 48000 Hz rounds to 0 and becomes 1.
    if (options.irSeconds)
        return std::max<juce::int64> (1, std::llround (*options.irSeconds * rate));
    // A very long decay could ask for an enormous file, so the processor's tail is cut at
    // longestResponseSeconds.
    return std::min (tailFrames (processor, rate), static_cast<juce::int64> (longestResponseSeconds * rate));
}

// Writes the response of the settings as they are, dry signal included if they have it on, unlike
// renderWetResponse, which switches it off. The length is bounded by responseFrames alone, because
// the blocks go straight to the file and are not collected in memory.
juce::Result writeImpulseResponse (const Options& options, const ResolvedSettings& settings, double rate)
{
    const auto target = fileFor (options.irOutput);
    if (auto r = checkOutputTarget (target, options.irOutput); r.failed())
        return r;

    OutputChoice output;
    // WAV defaults to floats, which keep peaks above full scale; other formats default to 24-bit
    // integers.
    const auto floatIfWav = [] (juce::AudioFormat& f) {
        return dynamic_cast<juce::WavAudioFormat*> (&f) != nullptr ? SampleFormat::float32 : SampleFormat::int24;
    };
    // There is no input whose format could serve as fallback here, so null is passed and the name
    // has to settle it.
    if (auto r = chooseOutput (target, nullptr, options.bits, floatIfWav, output); r.failed())
        return r;
    auto& format = *output.format;
    const auto sampleFormat = output.sampleFormat;

    ConfiguredProcessor configured (settings, rate, options.blockSize, 2);
    SafeOutputFile out (target);
    juce::String error;
    auto writer = out.createWriter (format, rate, 2, sampleFormat, error);
    if (writer == nullptr)
        return juce::Result::fail (error);
    const auto ir = renderImpulse (configured.processor, responseFrames (options, configured.processor, rate),
                                   options.blockSize, [&] (const juce::AudioBuffer<float>& block, int start, int n) {
                                       return writer->writeFromAudioSampleBuffer (block, start, n);
                                   });
    writer.reset();
    if (! ir.ok)
        return juce::Result::fail ("cannot write " + options.irOutput + ": write failed (disk full?)");
    if (auto r = out.commit (ir.frames, 2); r.failed())
        return r;

    warnIfClipped (ir.peak, sampleFormat, options.irOutput);
    if (! options.quiet)
        printLine (stderr, "wrote " + options.irOutput + ": impulse response, "
                               + formatDescription (format, sampleFormat, rate) + ", "
                               + juce::String (static_cast<double> (ir.frames) / rate, 2) + " s");
    return juce::Result::ok();
}

/** The wet impulse response of the settings in memory, with the processor that made it. */
struct WetResponse
{
    WetResponse (const ResolvedSettings& settings, double rate, int blockSize)
        : configured (settings, rate, blockSize, 2, true)
    {
    }

    // Kept beside the samples because the analysis and the plot read the preset name and the
    // settings in force from the very processor that made them.
    ConfiguredProcessor configured;
    // One entry per rendered frame, both vectors of equal length.
    std::vector<float> left, right;
};

/** Renders the wet response, at most longestAnalysedFrames long (what asks for it says so when it is cut). */
std::unique_ptr<WetResponse> renderWetResponse (const Options& options, const ResolvedSettings& settings, double rate,
                                                const juce::String& option)
{
    auto response = std::make_unique<WetResponse> (settings, rate, options.blockSize);
    auto& processor = response->configured.processor;
    // The limit in seconds is applied first, the one in frames below. At 48000 Hz a response of
    // 600 s would be 28,800,000 frames and is cut to 8,388,608, about 174.76 s.
    auto frames = responseFrames (options, processor, rate);
    if (frames > longestAnalysedFrames)
    {
        frames = longestAnalysedFrames;
        printWarning (option + " measures at most " + juce::String (longestAnalysedFrames) + " frames: the first "
                      + juce::String (static_cast<double> (frames) / rate, 2) + " s at "
                      + juce::String (juce::roundToInt (rate)) + " Hz (a lower --rate measures longer)");
    }

    auto& left = response->left;
    auto& right = response->right;
    // Reserving the full length up front avoids copies while the vectors grow, and makes a lack of
    // memory show before the render instead of halfway through. At the longest this is 32 MiB per
    // channel.
    left.reserve (static_cast<size_t> (frames));
    right.reserve (static_cast<size_t> (frames));
    renderImpulse (
        processor, frames, options.blockSize, [&] (const juce::AudioBuffer<float>& block, int start, int count) {
            left.insert (left.end(), block.getReadPointer (0, start), block.getReadPointer (0, start) + count);
            right.insert (right.end(), block.getReadPointer (1, start), block.getReadPointer (1, start) + count);
            // Appending has no failure to return, and running out of memory would leave as an
            // exception, so the result of renderImpulse is not looked at.
            return true;
        });
    return response;
}

void printAnalysis (const Options& options, const ResolvedSettings& settings, double rate)
{
    const auto response = renderWetResponse (options, settings, rate, "--analyze");
    const auto& processor = response->configured.processor;

    AnalysisReport report;
    report.presetName = processor.presets.currentName();
    report.rate = rate;
    // Taken from the frames collected, so it shows the shortened length when the response was cut.
    report.seconds = static_cast<double> (response->left.size()) / rate;
    // Refers into the engine held by response, which has to stay alive while decay is in use.
    const auto& decay = processor.playingEngine().settings().decay;
    report.xoverLo = decay.xoverLoHz;
    report.xoverHi = decay.xoverHiHz;
    // Pairs each measured band with the decay that the settings ask for there, so the report can
    // show both.
    for (const auto& band : analyzeDecay (response->left, response->right, rate))
        report.bands.push_back (setDecayFor (decay, band));

    std::fputs ((options.json ? analysisJson (report) : analysisTable (report)).toRawUTF8(), stdout);
    std::fflush (stdout);
}

/** The words above a plot: the preset (the room type when it is "Default", which is every
    control at its default), then the room, the preset and the settings that shape the decay. */
PlotInput plotInputFor (const WetResponse& response, double rate)
{
    const auto& processor = response.configured.processor;
    // Values are read back from the processor, so the words show what was in force during the
    // render and not what the command line said.
    const auto text = [&] (Param p) { return tesk::parameterText (p, plainValue (processor, p)); };
    const auto preset = processor.presets.currentName();
    const auto subtitle = "room " + text (Param::type) + ", preset " + quoted (preset) + ", decay "
                          + text (Param::decay) + ", size " + text (Param::size) + ", predelay "
                          + text (Param::predelay) + ", " + juce::String (juce::roundToInt (rate)) + " Hz";
    // An empty preset name is treated like "Default", so the plot never lacks a title.
    const auto title = preset.isEmpty() || preset == "Default" ? text (Param::type) : preset;
    return { title, subtitle, rate, response.left, response.right };
}

juce::Result writePlot (const Options& options, const ResolvedSettings& settings, double rate)
{
    const auto target = fileFor (options.plotOutput);
    // An unusable target is found here, before the costly render.
    if (auto r = checkOutputTarget (target, options.plotOutput); r.failed())
        return r;
    // Renders a response of its own even when --analyze has just made one; nothing is shared
    // between the two steps.
    const auto response = renderWetResponse (options, settings, rate, "--plot");
    if (auto r =
            writePng (drawImpulsePlot (plotInputFor (*response, rate), options.plotSize), target, options.plotOutput);
        r.failed())
        return r;
    if (! options.quiet)
        printLine (stderr, "wrote " + options.plotOutput + ": impulse response and octave band decay, "
                               + juce::String (options.plotSize.width) + " x " + juce::String (options.plotSize.height)
                               + " pixels");
    return juce::Result::ok();
}

// Prints and hands back the code, so that a caller can leave with a single return statement.
int fail (const juce::String& message, int code = exitFailed)
{
    printError (message);
    return code;
}

/** The whole run; task says what it is doing, for a message when memory runs out. */
int runSteps (const juce::StringArray& args, juce::String& task)
{
    // Faults in the command line itself end with exitUsage; trouble met while carrying it out,
    // such as an unreadable input or a failed write, ends with exitFailed.
    const auto parsed = parseCommandLine (args);
    if (parsed.error.isNotEmpty())
        return fail (parsed.error, exitUsage);
    const auto& options = parsed.options;

    // Help is looked at before the version, so it wins when both are given, and neither touches
    // any file.
    if (options.help)
    {
        std::fputs (usageText().toRawUTF8(), stdout);
        return exitOk;
    }
    if (options.version)
    {
        printLine (stdout, juce::String (programName) + " " + TESK_VERSION);
        return exitOk;
    }

    if (auto r = checkRunFiles (options); r.failed())
        return fail (r.getErrorMessage(), exitUsage);

    // Serves the listings and the lookup of settings only. resolveSettings may restore a state
    // into it, so the renders do not use it but build processors of their own.
    TeskReverbProcessor fresh;
    if (options.listPresets)
    {
        // The list needs the user presets as they are on disk now. The run goes on afterwards, so
        // --list options can be combined with other work.
        fresh.presets.rescan();
        std::fputs (presetList (fresh.presets).toRawUTF8(), stdout);
    }

    InputFile input;
    task = "reading " + options.input;
    // The input is opened before the settings are read, and its sample rate is needed further
    // down. Without a file to render, input.reader stays null.
    if (options.rendersFile())
        if (auto r = openInput (options.input, input); r.failed())
            return fail (r.getErrorMessage());

    task = "the settings";
    ResolvedSettings settings;
    juce::StringArray warnings;
    if (auto r = resolveSettings (options, fresh, settings, warnings); r.failed())
        return fail (r.getErrorMessage());
    for (const auto& w : warnings)
        printWarning (w);

    if (options.listParams)
    {
        // Applied first so that the list shows the values this command line leads to, not the
        // defaults.
        applySettings (fresh, settings);
        std::fputs (parameterList (fresh).toRawUTF8(), stdout);
    }
    if (! options.needsSettings())
        return exitOk;

    if (auto r = checkResponseLength (options); r.failed())
        return fail (r.getErrorMessage(), exitUsage);
    // --rate wins, then the input's rate, then 48000 Hz. This rate is for the response, the
    // analysis and the plot; renderFile goes by the input's own.
    const double responseRate = options.irRate.value_or (input.reader != nullptr ? input.reader->sampleRate : 48000.0);
    // Checked before the first output, so a bad rate ends the run with nothing written.
    if (! rateInRange (responseRate))
        return fail ("--rate " + juce::String (responseRate) + " is outside 8000 to 384000 Hz", exitUsage);

    // The task is set before each step because the handler in runTool puts it after "not enough
    // memory for". A step that is skipped does no harm, as the next one overwrites the text.
    task = "rendering " + options.output;
    if (options.rendersFile())
        if (auto r = renderFile (options, settings, input); r.failed())
            return fail (r.getErrorMessage());

    task = "the impulse response " + options.irOutput;
    // The steps run in turn and the first failure ends the run, so later outputs are not
    // attempted.
    if (options.irOutput.isNotEmpty())
        if (auto r = writeImpulseResponse (options, settings, responseRate); r.failed())
            return fail (r.getErrorMessage());

    task = "the analysis";
    if (options.analyze)
        printAnalysis (options, settings, responseRate);

    task = "the plot " + options.plotOutput;
    if (options.plotOutput.isNotEmpty())
        if (auto r = writePlot (options, settings, responseRate); r.failed())
            return fail (r.getErrorMessage());

    return exitOk;
}

/** Drops the processor's log lines: the tool reports what went wrong itself, in one line. */
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

// Returns the exit code and turns both kinds of memory failure into one error line.
int runTool (const juce::StringArray& args)
{
    // JUCE keeps only a pointer to the current logger and does not own it, so this object must
    // outlive its use as such.
    SilentLogger silent;
    juce::Logger::setCurrentLogger (&silent);
    // Declared outside the try block so that the handler can still read how far runSteps got.
    juce::String task = "the command line";
    int code = exitFailed;
    try
    {
        code = runSteps (args, task);
    }
    catch (const MemoryShortfall& shortfall)
    {
        // This message already says what the memory was for, so the task is not added.
        code = fail (shortfall.message);
    }
    catch (const std::bad_alloc&)
    {
        code = fail ("not enough memory for " + task);
    }
    // Takes the logger out before silent is destroyed; otherwise JUCE would be left with a
    // dangling pointer.
    juce::Logger::setCurrentLogger (nullptr);
    return code;
}

} // namespace render
