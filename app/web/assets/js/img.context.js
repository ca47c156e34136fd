// A right-click menu over the pictures of the images page: every element
// with a data-img attribute (and data-sysimg="1" for a system image) offers
// show, rotate and remove through the JSON command channel.
j(function() {
  if (!j.contextMenu) return;
  j.contextMenu({
    selector: "[data-img]",
    callback: function(sKey) {
      var sImg = this.attr("data-img");
      var bSys = this.attr("data-sysimg") === "1";
      if (sKey === "show") {
        comm_action("showFile", {img: sImg, sysImg: bSys}, null);
        return;
      }
      if (sKey === "remove" && !confirm("remove " + sImg + "?")) return;
      comm_action(sKey === "remove" ? "removeFile" : "rotateFile", {img: sImg, sysImg: bSys},
                  function() { location.reload(); });
    },
    items: {show: {name: "show"}, rotate: {name: "rotate"}, remove: {name: "remove"}}
  });
});
