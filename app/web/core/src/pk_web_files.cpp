/*
 * Writes the built-in web files into the web folder below the work directory and maps request URIs
 * to files there. The constructor creates the folder and rewrites every generated file each time
 * it runs. getFile first serves Chart.js from the folder if it resolves. Next it serves any
 * generated file whose name occurs in the URI. Otherwise it resolves the part after "web/" inside
 * the folder.
 */
#include "webcore/pk_web_files.h"

#include <cstring>

#include "core/dfi_ovra_log.h"
#include "kt/tFile.h"
#include "web_files_content.h"
#include "web_paths.h"

pk_web_files::pk_web_files(const tString& workDir) : webDir_(workDir.completePath() + "web/") {
    tFileInfo::makeDirectories(webDir_.c_str());
    dfi_ovra_log("wFil: generate %i web file(s) if necessary in %s",
                 static_cast<int>(webfiles::generatedFiles().size()), webDir_.c_str());
    generateFiles();
}

void pk_web_files::generateFiles() {
    for (const webfiles::tGeneratedFile& f : webfiles::generatedFiles())
        tFile::writeFileAtomic((webDir_ + f.name).c_str(), f.content, strlen(f.content));
}

tString pk_web_files::getFile(const tString& uri) const {
    if (uri.endsWith("Chart.js")) {
        const tString chart = webpaths::resolveInside(webDir_, "Chart.js");
        if (!chart.empty()) return chart;
    }
    for (const webfiles::tGeneratedFile& f : webfiles::generatedFiles())
        if (uri.contains(f.name)) return webDir_ + f.name;
    return webpaths::resolveInside(webDir_, uri.strAfter("web/"));
}
