// talvo_artwork: draws the editor's thirteen pictures and writes them as PNG files, plus a
// preview of the assembled face.
//
//   talvo_artwork <resources folder> [<preview folder>] [--fonts <folder>]
//   talvo_artwork --fine <folder> [--fonts <folder>]       the same pictures, twice the face's
//                                                          resolution (built with the plug-in)
//   talvo_artwork --icon <file.png> [--fonts <folder>]     the application's 256 x 256 icon
//
// The output depends only on this code and the DejaVu font files, so running it again
// reproduces the same files byte for byte.

#include "ArtworkKit.h"
#include "FacePainter.h"
#include "KnobPainter.h"
#include "Layout.h"
#include "PartsPainter.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>
#include <map>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    // JUCE's FileOutputStream appends to an existing file, so the old file is deleted first to get
    // a fresh PNG.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

// Rounds to nearest: 540 x 0.57 = 307.8 gives 308.
int scaled (float value, float scale) { return static_cast<int> (std::lroundf (value * scale)); }

juce::Rectangle<int> scaled (juce::Rectangle<int> r, float scale)
{
    // Each of x, y, width and height is rounded on its own, so the right edge can differ by one
    // from the scaled right edge.
    return { scaled (static_cast<float> (r.getX()), scale), scaled (static_cast<float> (r.getY()), scale),
             scaled (static_cast<float> (r.getWidth()), scale), scaled (static_cast<float> (r.getHeight()), scale) };
}

// A level meter as the editor draws it: grey turning red above -6 dB, unlit part on top.
void drawMeter (juce::Graphics& g, juce::Rectangle<int> area, float levelDb)
{
    const auto bounds = area.toFloat();
    // The gradient runs grey at the bottom to red at the top. The stops at 0.9 and 55/60 make the
    // change happen between -6 dB and -5 dB on the 60 dB scale.
    juce::ColourGradient gradient (juce::Colour (0xffd8d8d8), bounds.getBottomLeft(), juce::Colour (0xffe02020), bounds.getTopLeft(), false);
    gradient.addColour (0.9, juce::Colour (0xffd8d8d8));
    gradient.addColour (54.0 / 60.0 + 1.0 / 60.0, juce::Colour (0xffe02020));
    g.setGradientFill (gradient);
    g.fillRect (bounds);
    // Example: -14 dB gives n = 46/60, so the unlit dark fill covers the top 14/60 of the bar.
    const auto n = (levelDb - Layout::meterMinDecibels) / (Layout::meterMaxDecibels - Layout::meterMinDecibels);
    g.setColour (juce::Colour (0xff282828));
    g.fillRect (bounds.withHeight ((1.0f - n) * bounds.getHeight()));
}

juce::Image composeFace (float scale, const std::map<juce::String, juce::Image>& pictures, bool switchOn)
{
    const auto width = scaled (static_cast<float> (Layout::backgroundWidth), scale);
    const auto height = scaled (static_cast<float> (Layout::backgroundHeight), scale);
    // Drawn in the editor's stacking order: black, then meters (visible only through the
    // background's windows), background, info button, knobs, switch.
    juce::Image face (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (face);
    g.fillAll (juce::Colours::black);

    drawMeter (g, scaled (Layout::inputMeter, scale), -14.0f);
    drawMeter (g, scaled (Layout::outputMeter, scale), -11.0f);

    // The background is stretched to the scaled size, whatever its own pixel size.
    g.drawImage (pictures.at ("backgroundImage"), juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height)));

    const auto& info = pictures.at ("infoButtonImage");
    // The button's size comes from its picture's own pixels times scale, which fits pictures drawn
    // at partsScale 1.
    g.drawImage (info, juce::Rectangle<int> (scaled (static_cast<float> (Layout::infoButton.x), scale),
                                             scaled (static_cast<float> (Layout::infoButton.y), scale),
                                             scaled (static_cast<float> (info.getWidth()), scale),
                                             scaled (static_cast<float> (info.getHeight()), scale))
                         .toFloat());

    for (const auto& knob : Layout::knobs())
    {
        // The frame nearest the default: 0.5 gives 49.5, which lroundf rounds away from zero to
        // frame 50.
        const auto frame = static_cast<int> (std::lroundf (static_cast<float> (Layout::stripFrames - 1) * knob.defaultProportion));
        const auto dest = scaled (knob.box, scale);
        // The source square uses the design frame size, matching the strips built without --fine,
        // the only case that reaches here.
        g.drawImage (pictures.at (knob.resourceName), dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(),
                     frame * Layout::stripFrameSize, 0, Layout::stripFrameSize, Layout::stripFrameSize);
    }

    g.drawImage (pictures.at (switchOn ? "analogSwitchOnImage" : "analogSwitchOffImage"),
                 scaled (Layout::analogSwitch, scale).toFloat());
    return face;
}

// Every small picture and a few knob frames side by side at full size, on the plate colour.
juce::Image composeSheet (const std::map<juce::String, juce::Image>& pictures)
{
    const int frame = Layout::stripFrameSize;
    // 785 x 330: five 145-pixel frames with 10-pixel gaps and margins, then a row of parts below.
    juce::Image sheet (juce::Image::RGB, 5 * frame + 60, 2 * frame + 40, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (ArtworkKit::Palette::plate);

    // Names are keys of the pictures map; at() throws if one is absent.
    const std::pair<const char*, int> knobFrames[] = { { "tiltKnobStrip", 0 }, { "bell2kHzKnobStrip", 50 },
                                                       { "colorAmountKnobStrip", 99 }, { "outputGainKnobStrip", 0 },
                                                       { "outputGainKnobStrip", 75 } };
    int x = 10;
    for (const auto& [name, index] : knobFrames)
    {
        g.drawImage (pictures.at (name), x, 10, frame, frame, index * frame, 0, frame, frame);
        x += frame + 10;
    }

    x = 10;
    const int y = frame + 30;
    for (const auto* name : { "analogSwitchOffImage", "analogSwitchOnImage", "infoButtonImage", "infoButtonOverImage",
                              "infoLogoImage" })
    {
        const auto& image = pictures.at (name);
        g.drawImageAt (image, x, y);
        x += image.getWidth() + 20;
    }
    return sheet;
}
} // namespace

int main (int argc, char** argv)
{
    // Sets JUCE up for the whole of main, before any image or font is made.
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    juce::File fontFolder ("/usr/share/fonts/truetype/dejavu");
    // The pair is removed so later counts see only the other arguments; a trailing --fonts with no
    // folder stays in and is counted.
    if (const auto at = args.indexOf ("--fonts"); at >= 0 && at + 1 < args.size())
    {
        fontFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[at + 1]);
        args.removeRange (at, 2);
    }

    const auto iconAt = args.indexOf ("--icon");
    const auto fineAt = args.indexOf ("--fine");
    // The later position of --icon and --fine, or -1 if neither is given. With one, exactly two
    // arguments are allowed, option first; giving both always fails. Otherwise one or two folders
    // are allowed.
    const auto optionAt = juce::jmax (iconAt, fineAt);
    if (optionAt >= 0 ? (args.size() != 2 || optionAt != 0) : (args.isEmpty() || args.size() > 2))
    {
        std::cerr << "usage: talvo_artwork <resources folder> [<preview folder>] [--fonts <folder>]\n"
                     "       talvo_artwork --fine <folder> [--fonts <folder>]\n"
                     "       talvo_artwork --icon <file.png> [--fonts <folder>]\n";
        return 2;
    }

    // Declared before loadFonts, so releaseFonts runs on every return from here on, including when
    // loading throws.
    struct FontsReleased
    {
        ~FontsReleased() { ArtworkKit::releaseFonts(); }
    } fontsReleased;

    try
    {
        ArtworkKit::loadFonts (fontFolder);
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }

    // Icon mode writes only the icon, into a parent folder created as needed.
    if (iconAt == 0)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
        if (! file.getParentDirectory().createDirectory() || ! writePng (PartsPainter::createAppIcon(), file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        return 0;
    }

    const bool fine = fineAt == 0;
    // With --fine, the parts are drawn at 1.14 times their design size.
    const auto partsScale = fine ? Layout::fineScale : 1.0f;
    std::map<juce::String, juce::Image> pictures;
    pictures["backgroundImage"] = fine ? FacePainter (Layout::fineBackgroundWidth, Layout::fineBackgroundHeight).createBackground()
                                       : FacePainter().createBackground();
    // Knobs sharing an accent get one strip, painted once; juce::Image copies share its pixels.
    std::map<Layout::Accent, juce::Image> strips; // knobs of one accent look the same
    for (const auto& knob : Layout::knobs())
    {
        if (strips.count (knob.accent) == 0)
            strips[knob.accent] = KnobPainter (knob.accent, fine ? Layout::fineStripFrameSize : Layout::stripFrameSize).createStrip();
        pictures[knob.resourceName] = strips[knob.accent];
    }
    pictures["analogSwitchOnImage"] = PartsPainter::createSwitch (true, partsScale);
    pictures["analogSwitchOffImage"] = PartsPainter::createSwitch (false, partsScale);
    pictures["infoButtonOverImage"] = PartsPainter::createInfoButton (true, partsScale);
    pictures["infoButtonImage"] = PartsPainter::createInfoButton (false, partsScale);
    pictures["infoLogoImage"] = PartsPainter::createLogo (partsScale);

    // With --fine, args[0] is the option itself, so the folder is args[1].
    const auto outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[fine ? 1 : 0]);
    if (! outFolder.createDirectory())
    {
        std::cerr << "cannot create " << outFolder.getFullPathName() << "\n";
        return 1;
    }

    // std::map iterates in key order, so files are written and listed alphabetically.
    for (const auto& [name, image] : pictures)
    {
        const auto file = outFolder.getChildFile (name + ".png");
        if (! writePng (image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << "  " << image.getWidth() << " x " << image.getHeight() << "  "
                  << file.getSize() << " bytes\n";
    }

    // The fine mode also has two arguments, hence the extra test.
    if (args.size() == 2 && ! fine)
    {
        const auto previewFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
        if (! previewFolder.createDirectory())
        {
            std::cerr << "cannot create " << previewFolder.getFullPathName() << "\n";
            return 1;
        }
        // The previews come out at 308 x 584 and 616 x 1167.
        const std::pair<const char*, float> previews[] = { { "face-preview.png", Layout::uiScale },
                                                          { "face-preview@2x.png", 2.0f * Layout::uiScale } };
        for (const auto& [fileName, scale] : previews)
        {
            const auto file = previewFolder.getChildFile (fileName);
            // Previews show the switch off.
            if (! writePng (composeFace (scale, pictures, false), file))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
            std::cout << file.getFullPathName() << "\n";
        }
        const auto sheetFile = previewFolder.getChildFile ("parts-sheet.png");
        if (! writePng (composeSheet (pictures), sheetFile))
        {
            std::cerr << "cannot write " << sheetFile.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
