-- `vorn test .` runs this file against a fresh boot of the game.
Test.case("the window opens with no clicks", function()
  Test.waitUntil(function() return Test.exists("lbClicks") end, 60, "the main window")
  Test.truthy(Test.visible("btnCount"), "the button is shown")
  Test.equal(Test.text("lbClicks"), "Clicks: 0")
end)

Test.case("a click on the button counts", function()
  Test.click("btnCount")
  Test.frames(1)
  Test.equal(Test.text("lbClicks"), "Clicks: 1")
end)
