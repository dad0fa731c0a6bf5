// The imagesets of the toolkit, created from imageset files, textures or pixels.
#pragma once

#include "zgui/imageset.h"
#include "zgui/named_xml_resource_manager.h"
#include "zgui/singleton.h"
#include "zgui/xml_attributes.h"

namespace ZGUI {

// Builds one imageset from an imageset file.
class Imageset_xmlHandler : public XMLHandler {
public:
    Imageset_xmlHandler(const String& filename, const String& resource_group);
    ~Imageset_xmlHandler() override;

    // Both throw InvalidRequestException when no imageset was built.
    const String& getName() const;
    Imageset& getObject() const;

    void elementStart(const String& element, const XMLAttributes& attributes) override;
    void elementEnd(const String& element) override;

private:
    void elementImagesetStart(const XMLAttributes& attributes);
    void elementImageStart(const XMLAttributes& attributes);

    Imageset* d_imageset;
    mutable bool d_objectRead;
};

class ImagesetManager : public Singleton<ImagesetManager>,
                        public NamedXMLResourceManager<Imageset, Imageset_xmlHandler> {
public:
    ImagesetManager();
    ~ImagesetManager() override;

    using NamedXMLResourceManager<Imageset, Imageset_xmlHandler>::create;
    Imageset& create(const String& name, Texture& texture, XMLResourceExistsAction action = ReturnExisting);
    Imageset& createFromImageFile(const String& name, const String& filename, bool testTransparent,
                                  const String& resourceGroup = String(),
                                  XMLResourceExistsAction action = ReturnExisting);
    Imageset& createFromMemory(const String& name, const void* pixelBuffer, uint width, uint height, int pixelFormat,
                               XMLResourceExistsAction action = ReturnExisting);
    void notifyDisplaySizeChanged(const Size& size);

protected:
    void doPostObjectAdditionAction(Imageset& imageset) override;
    // While the glyph page cache lives the imagesets of its pages stay (one log line): its glyphs,
    // the fonts and the buffers that drew text point into them.
    bool keepsObject(const Imageset& imageset) const override;
};

}  // namespace ZGUI
