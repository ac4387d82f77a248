#pragma once

// Reading XML that comes from outside the program (state blobs, preset files)
// and the numbers in its attributes.
// The framework's parser recurses once per nesting level and expands entities
// declared in a document type definition; neither is ever needed by our own
// documents, so both are refused before the parser sees the text.

#include "plugin/SmallFileReading.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace tesk
{

/** Deepest element nesting accepted; our own documents nest two levels. */
constexpr int maxXmlDepth = 64;

/** Largest preset file read; a saved preset is about one kilobyte. */
constexpr juce::int64 maxPresetFileBytes = 1 << 20;

/** The root element of the XML in size bytes at data (a zero byte ends it
    earlier), or null when it does not parse, declares a document type, carries
    a processing instruction after the XML declaration, repeats an attribute in
    an element or nests deeper than maxXmlDepth; whyNot (when given) then says
    which in a few words. Only the bytes up to the first one that is not
    well-formed UTF-8 are parsed; nothing beyond size is ever read. */
std::unique_ptr<juce::XmlElement> parseXmlBytes (const void* data, size_t size, juce::String* whyNot = nullptr);

/** parseXmlBytes on the UTF-8 of text. */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text, juce::String* whyNot = nullptr);

/** The root element of the bytes of an XML file (UTF-8 with or without a byte
    order mark, UTF-16 with one, else Windows-1252), checked as parseXmlBytes checks. */
std::unique_ptr<juce::XmlElement> parseXmlFileBytes (const juce::MemoryBlock& bytes, juce::String* whyNot = nullptr);

/** The root element of an XML file read with readSmallFile (at most
    maxPresetFileBytes), or null with whyNot (when given) saying why. */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::String* whyNot = nullptr);

/** The number at the start of text, read as the framework reads attribute
    numbers (leading white space, sign, "nan", "inf", decimals, exponent; 0 when
    there is none). An exponent too long for the framework's parser, whose
    integer would overflow, gives infinity (or zero for a negative exponent). */
double readNumber (const juce::String& text);

} // namespace tesk
