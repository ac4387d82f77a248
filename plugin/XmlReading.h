#pragma once

// Reading XML that comes from outside the program (state blobs, preset files)
// and the numbers in its attributes.
// The framework's parser recurses once per nesting level and expands entities
// declared in a document type definition; neither is ever needed by our own
// documents, so both are refused before the parser sees the text.

#include <juce_core/juce_core.h>

#include <memory>

namespace tesk
{

/** Deepest element nesting accepted; our own documents nest two levels. */
constexpr int maxXmlDepth = 64;

/** Largest preset file read; a saved preset is about one kilobyte. */
constexpr juce::int64 maxPresetFileBytes = 1 << 20;

/** The root element of an XML text, or null when the text does not parse,
    declares a document type, carries a processing instruction after the XML
    declaration, repeats an attribute in an element or nests deeper than
    maxXmlDepth. Only the text up to its first byte that is not well-formed
    UTF-8 is parsed. */
std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

/** The root element of an XML file, or null when the file is missing, is not
    a regular file, is larger than maxPresetFileBytes, or does not parse. */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file);

/** The number at the start of text, read as the framework reads attribute
    numbers (leading white space, sign, "nan", "inf", decimals, exponent; 0 when
    there is none). An exponent too long for the framework's parser, whose
    integer would overflow, gives infinity (or zero for a negative exponent). */
double readNumber (const juce::String& text);

} // namespace tesk
